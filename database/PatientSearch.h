#pragma once

#include <QString>

class TQuery;

// The advanced patient search over the patients table: one fixed statement
// whose conditions each match one column against the pattern, joined by OR.
// The pattern reaches the engine only as bound values, one per condition,
// so nothing typed can change the statement.
constexpr int kPatientSearchConditions = 21;

QString PatientSearchStatement();

// The typed text with the letters a to z upper-cased (nothing else changed,
// nothing trimmed) between two "%".
QString PatientSearchPattern(const QString& typed);

// Replaces the query's statement with the search statement and declares its
// parameters in the order of the conditions, each a text holding `pattern`.
// The query does not scan the statement for markers.
void SetPatientSearch(TQuery* query, const QString& pattern);

#include "database/PatientSearch.h"

#include "platform/data/Query.h"

#include <QStringList>

namespace {

// A column, and the width of the fixed-length text it is converted to
// first (0: compared as it is).
struct SearchColumn {
    const char* name;
    int width;
};

const SearchColumn kSearchColumns[kPatientSearchConditions] = {
    {"NF", 10},      {"NOME", 0},     {"MORADA", 0}, {"DNASC", 10},    {"NATUR", 0},
    {"D1CONS", 10},  {"TELEF", 0},    {"PROF", 0},   {"ESTADO", 0},    {"RECOMEND", 0},
    {"BENIFIC", 0},  {"IDADE", 3},    {"BENIF", 0},  {"CPOSTAL", 0},   {"CIDADE", 0},
    {"SEXO", 0},     {"NCONTRIB", 0}, {"NCONS", 3},  {"PERUTENTE", 3}, {"CENTROS", 0},
    {"NCENTROS", 0},
};

QString buildStatement() {
    QStringList columns, conditions;
    for (const SearchColumn& column : kSearchColumns) {
        const QString name = QString::fromLatin1(column.name);
        columns << name;
        // SQLite keeps a cast's text whole whatever its declared length; the
        // substring gives the fixed width (a date and time keeps its date).
        const QString value =
            column.width == 0
                ? name
                : QStringLiteral("Substr(Cast(%1 As Char(%2)), 1, %2)").arg(name).arg(column.width);
        conditions << QStringLiteral("Upper(%1) Like ?").arg(value);
    }
    return QStringLiteral("Select %1 From bddid Where %2")
        .arg(columns.join(QStringLiteral(", ")), conditions.join(QStringLiteral(" Or ")));
}

} // namespace

QString PatientSearchStatement() {
    static const QString statement = buildStatement();
    return statement;
}

QString PatientSearchPattern(const QString& typed) {
    QString pattern = typed;
    for (QChar& c : pattern)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return QLatin1Char('%') + pattern + QLatin1Char('%');
}

void SetPatientSearch(TQuery* query, const QString& pattern) {
    query->ClearSQL();
    query->AddSQL(PatientSearchStatement());
    query->Params.Clear();
    for (int i = 0; i < kPatientSearchConditions; ++i)
        query->Params.CreateParam(TFieldType::ftString, QString(), TParamType::ptInput)
            .SetAsString(pattern);
}

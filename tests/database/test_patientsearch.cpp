/*
 * Checks how typed search text becomes a LIKE pattern and how that pattern reaches the patient
 * search query. PatientSearchPattern must upper-case only the letters a to z and put exactly one
 * percent sign on each side. SetPatientSearch must install the fixed statement and bind the
 * pattern to every marker as a string input parameter, never into the text.
 */
#include "database/PatientSearch.h"

#include "platform/data/Query.h"

#include <gtest/gtest.h>

// Accented letters such as ã and ç keep their case, and a typed underscore or percent is kept as
// it is, so "aZ09_%" gives "%AZ09_%%".
TEST(PatientSearch, PatternUpperCasesOnlyAToZAndAddsOnePercentEachSide) {
    const struct {
        const char* typed;
        const char* pattern;
    } cases[] = {
        {"", "%%"},
        {"maria", "%MARIA%"},
        {"aZ09_%", "%AZ09_%%"},
        {"  joão ", "%  JOãO %"},
        {"conceição ÇÃ", "%CONCEIçãO ÇÃ%"},
        {"d'ouro \"x\"", "%D'OURO \"X\"%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatientSearchPattern(QString::fromUtf8(c.typed)), QString::fromUtf8(c.pattern))
            << c.typed;
}

TEST(PatientSearch, StatementHoldsOneMarkerPerConditionAndTheQueryDeclaresThem) {
    const QString statement = PatientSearchStatement();
    EXPECT_EQ(ParseParameterMarkers(statement).size(), kPatientSearchConditions);
    EXPECT_TRUE(statement.startsWith(QStringLiteral("Select NF, NOME, MORADA, DNASC,")));
    EXPECT_TRUE(statement.contains(QStringLiteral(" From bddid Where ")));

    // The query starts from an unrelated statement with ParamCheck off; after SetPatientSearch its
    // text must equal the built statement, with one parameter per condition.
    TQuery query(nullptr, QStringLiteral("QueryPesqAv"));
    query.ParamCheck = false;
    query.SetSQL(QStringLiteral("select 1"));
    SetPatientSearch(&query, QStringLiteral("%O'NEIL%"));
    EXPECT_EQ(query.SQL(), statement);
    ASSERT_EQ(query.Params.Count(), kPatientSearchConditions);
    for (int i = 0; i < query.Params.Count(); ++i) {
        EXPECT_EQ(query.Params[i].DataType, TFieldType::ftString);
        EXPECT_EQ(query.Params[i].ParamType, TParamType::ptInput);
        EXPECT_EQ(query.Params[i].Value().toString(), QStringLiteral("%O'NEIL%"));
    }
    // The pattern never becomes part of the statement.
    EXPECT_FALSE(query.SQL().contains(QStringLiteral("NEIL")));
}

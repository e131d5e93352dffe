/*
 * Tests TQuery over the fixture's database "DB": how SetSQL finds parameter markers, how values
 * bind to them, how result fields are made or bound to declared ones, how rows are fetched, and
 * how ExecSQL and engine errors behave. Each test gets a fresh query, Query1, from SetUp. Tests
 * that open fixture tables (pac, exam) do so themselves, and tests that change the schema or lock
 * the file check the effect through FileValue or a second StoredDatabase.
 */
#include "DataFixture.h"

namespace {

class QueryTest : public DataFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first; the query here only gets its database name and stays closed.
        DataFixture::SetUp();
        query = std::make_unique<TQuery>(nullptr, QStringLiteral("Query1"));
        query->DatabaseName = QStringLiteral("DB");
    }
    std::unique_ptr<TQuery> query;
};

TEST_F(QueryTest, ParamCheckDecidesWhoDeclaresTheParameters) {
    // The quoted ':not' and the ':nor' in the line comment are skipped, and the second :nome
    // reuses the first, so two parameters result: "nome" and an unnamed "?".
    query->SetSQL(QStringLiteral("select * from paciente where nome = :nome or nf = ? or nome = "
                                 "':not' -- :nor\n or nf = :nome"));
    ASSERT_EQ(query->Params.Count(), 2);
    EXPECT_EQ(query->Params[0].Name, QStringLiteral("nome"));
    EXPECT_EQ(query->Params[1].Name, QString());

    TQuery raw(nullptr, QStringLiteral("QueryPesqAv"));
    raw.DatabaseName = QStringLiteral("DB");
    // With ParamCheck off, SetSQL makes no parameters; the two created below bind in order to the
    // two "?" markers.
    raw.ParamCheck = false;
    raw.SetSQL(QStringLiteral(
        "select NF, NOME from paciente where upper(NOME) like ? or cast(NF as char(10)) like ?"));
    EXPECT_EQ(raw.Params.Count(), 0);
    for (int i = 0; i < 2; ++i)
        raw.Params.CreateParam(TFieldType::ftString, QString(), TParamType::ptInput)
            .SetAsString(QStringLiteral("%A%"));
    raw.Open();
    QStringList names;
    for (raw.First(); !raw.Eof(); raw.Next())
        names << raw.FieldByName(QStringLiteral("nome"))->AsString();
    EXPECT_EQ(names, (QStringList{"SILVA", "ANA", "Álvaro"}));
}

TEST_F(QueryTest, ParametersAreNumberedAndNamedAsTheEngineBindsThem) {
    // Values 10, 20, 30... go to Params[0], [1], [2]...; the row shows what
    // each marker received.
    const struct {
        const char* sql;
        QStringList names;
        const char* row;
    } cases[] = {
        {"select ?, ?", {"", ""}, "10|20"},
        {"select ?2, ?1", {"", ""}, "20|10"},
        {"select ?1, ?1", {""}, "10|10"},
        {"select ?3", {"", "", ""}, "30"},
        // The engine tells ":n" from ":N"; both take the first one's value.
        {"select :n, @m, $k, :N, :n", {"n", "m", "k", "N"}, "10|20|30|10|10"},
        {"select ?, :a, ?1, :a", {"", "a"}, "10|20|10|20"},
        {"select :a, ?, ?2", {"a", ""}, "10|20|20"},
        {"select ? /* :c */ -- @d\n where ':e' <> '$f''?'", {""}, "10"},
        {"select 5", {}, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        query->SetSQL(QString::fromUtf8(c.sql));
        QStringList names;
        for (int i = 0; i < query->Params.Count(); ++i) {
            names << query->Params[i].Name;
            // For i = 2 this gives 30, which matches what the row shows for the third marker.
            query->Params[i].SetValue(10 * (i + 1));
        }
        EXPECT_EQ(names, c.names);
        query->Open();
        QStringList row;
        for (TField* field : query->Fields())
            row << field->AsString();
        EXPECT_EQ(row.join(QLatin1Char('|')), QString::fromUtf8(c.row));
        // Closed before the next case's SetSQL replaces the statement and its parameters.
        query->Close();
    }
}

TEST_F(QueryTest, APatternIsAValueAndNeverChangesTheStatement) {
    query->SetSQL(QStringLiteral("select NF from paciente where NOME like ?"));
    // The quote inside the value is compared literally, so no name matches and the result is
    // empty.
    query->Params[0].SetValue(QStringLiteral("%' or '1'='1"));
    query->Open();
    EXPECT_TRUE(query->IsEmpty());
}

TEST_F(QueryTest, RepeatedColumnNamesAreNumbered) {
    query->SetSQL(QStringLiteral(
        "select dataexame, paciente.nome, medico.nome, medico.nome from exame, paciente, medico "
        "where nf = exame.codigopaciente and medico.codigo = 1 order by dataexame desc"));
    query->Open();
    QStringList names;
    for (TField* f : query->Fields())
        names << f->FieldName().toLower();
    // Repeated names get _1, _2 in the order the columns appear.
    EXPECT_EQ(names, (QStringList{"dataexame", "nome", "nome_1", "nome_2"}));
    EXPECT_EQ(query->FieldByName(QStringLiteral("DATAEXAME"))->DataType(), TFieldType::ftDate);
    EXPECT_EQ(query->FieldByName(QStringLiteral("dataexame"))->DisplayText(),
              QStringLiteral("20-12-2024"));
    EXPECT_EQ(query->FieldByName(QStringLiteral("nome_1"))->AsString(),
              QStringLiteral("DR. COSTA"));
    EXPECT_EQ(ErrorOf([&] { query->Edit(); }),
              QStringLiteral("Query1: Cannot modify a read-only dataset"));
    query->Close();
    // The fields made from the result go when it is closed.
    EXPECT_TRUE(query->Fields().isEmpty()); // made from the result, gone with it
}

TEST_F(QueryTest, DeclaredFieldsBindByNameAndKind) {
    query->SetSQL(QStringLiteral(
        "select dataexame, nf, paciente.nome, medico.nome from exame, paciente, medico "
        "where nf = exame.codigopaciente and medico.codigo = 3"));
    // Declared fields are matched to result columns by FieldName; "nome_1" is the second nome, the
    // doctor's.
    TField* data =
        new TDateField(query.get(), QStringLiteral("Query1dataexame"), QStringLiteral("dataexame"));
    TField* number =
        new TIntegerField(query.get(), QStringLiteral("Query1nf"), QStringLiteral("nf"));
    TField* doctor =
        new TStringField(query.get(), QStringLiteral("Query1nome_1"), QStringLiteral("nome_1"), 50);
    query->Open();
    EXPECT_EQ(query->RecordCount(), 3);
    // A date plus 0.4 of a day with loPartialKey still finds the row dated 2024-11-11.
    EXPECT_TRUE(query->Locate(QStringLiteral("dataexame"), EncodeDate(2024, 11, 11) + 0.4,
                              loCaseInsensitive | loPartialKey));
    EXPECT_EQ(number->AsInteger(), 2);
    EXPECT_EQ(doctor->AsString(), QStringLiteral("DR. LIMA"));
    EXPECT_EQ(data->AsDateTime(), EncodeDate(2024, 11, 11));
    query->Close();
    EXPECT_EQ(query->Fields().size(), 3); // declared fields stay

    // A Float field named for the VARCHAR(50) column makes the next Open fail, naming both kinds.
    new TFloatField(query.get(), QStringLiteral("Query1wrong"), QStringLiteral("nome"));
    EXPECT_EQ(ErrorOf([&] { query->Open(); }),
              QStringLiteral(
                  "Query1: Type mismatch for field 'nome', expecting: Float actual: VARCHAR(50)"));
}

TEST_F(QueryTest, RowsAreSteppedAsTheyAreAskedFor) {
    // Together with the fixture's four patients this gives the 5004 rows counted below.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "INSERT INTO paciente (NOME) SELECT 'P' || i FROM n;");
    query->SetSQL(QStringLiteral("select NF, NOME from paciente order by NF"));
    query->Open();
    // Open reads at most two rows and ten Next calls at most twelve; RecordCount then reads them
    // all.
    EXPECT_LE(query->FetchedRowCount(), 2);
    for (int i = 0; i < 10; ++i)
        query->Next();
    EXPECT_LE(query->FetchedRowCount(), 12);
    EXPECT_FALSE(query->AllRowsFetched());
    EXPECT_EQ(query->RecordCount(), 5004);
    EXPECT_TRUE(query->AllRowsFetched());
}

TEST_F(QueryTest, ExecSqlChangesTheSchemaAndReportsEngineErrors) {
    query->SetSQL(QStringLiteral("alter table exame add tecnico integer"));
    query->ExecSQL();
    // Running a statement never leaves the query open.
    EXPECT_FALSE(query->Active());
    // The new column reads as null for rows stored before it was added.
    TField* tecnico =
        new TIntegerField(exam, QStringLiteral("TableExametecnico"), QStringLiteral("tecnico"));
    pac->Open();
    exam->Open();
    EXPECT_TRUE(tecnico->IsNull());
    QString again = ErrorOf([&] { query->ExecSQL(); });
    EXPECT_TRUE(again.startsWith(QStringLiteral("Query1: "))) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("duplicate column name"))) << again.toStdString();
    query->SetSQL(QStringLiteral("select * from nada"));
    EXPECT_TRUE(ErrorOf([&] { query->Open(); }).contains(QStringLiteral("no such table")));
    EXPECT_FALSE(query->Active());
    query->SetSQL(QStringLiteral("delete from medico; drop table paciente"));
    // A text with two statements is refused whole, so paciente keeps its four rows.
    EXPECT_TRUE(ErrorOf([&] { query->ExecSQL(); }).contains(QStringLiteral("one SQL statement")));
    EXPECT_EQ(FileValue("SELECT count(*) FROM paciente"), QStringLiteral("4"));
}

TEST_F(QueryTest, ABusyDatabaseMakesAClearErrorAfterWaiting) {
    pac->Open();
    auto other = std::make_unique<StoredDatabase>(folder);
    // BEGIN IMMEDIATE makes the other connection hold the write lock until its ROLLBACK.
    other->Exec(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO medico (NOME) VALUES ('X');"));
    // The 50 ms wait keeps the failing Post short.
    db->SetBusyTimeout(50);
    pac->Edit();
    nome->SetAsString(QStringLiteral("ANA"));
    QString message = ErrorOf([&] { pac->Post(); });
    EXPECT_TRUE(message.contains(QStringLiteral("in use by another program")))
        << message.toStdString();
    // The failed Post leaves the edit pending, so it can be posted again once the lock is gone.
    EXPECT_EQ(pac->State(), TDataSetState::dsEdit);
    other->Exec(QStringLiteral("ROLLBACK;"));
    other.reset();
    pac->Post();
    EXPECT_EQ(pac->State(), TDataSetState::dsBrowse);
}

} // namespace

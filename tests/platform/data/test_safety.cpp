/*
 * Tests the optimistic checks that guard writes to the SQLite file against changes made by another
 * program. A second connection and exams table open on the same database and play the other
 * program; some tests use raw SQL through Exec instead. Each test changes, deletes, reuses or
 * removes something behind the fixture's exam or patient table. It then checks the error text
 * ErrorOf returns, the data set state, the field values and, through FileValue, what the file
 * holds.
 */
#include "DataFixture.h"

#include <QFile>

namespace {

// A second program on the same file: its own connection and exams table.
class SafetyTest : public DataFixture {
protected:
    // The base fixture runs first, so codigoExame is already made required when its flag is copied
    // onto the second table below.
    void SetUp() override {
        DataFixture::SetUp();
        codigoExame->SetRequired(true); // an exam is its patient and its creation time
        // The second database gets its own component name and database name, so it opens a
        // connection separate from the fixture's.
        other = std::make_unique<TDatabase>(nullptr, QStringLiteral("Outro"));
        other->AliasName = QStringLiteral("Teste");
        other->SetDatabaseName(QStringLiteral("DB2"));
        otherExam = std::make_unique<TTable>(nullptr, QStringLiteral("OutraExame"));
        otherExam->DatabaseName = QStringLiteral("DB2");
        otherExam->TableName = QStringLiteral("exame.db");
        otherExam->IndexFieldNames = QStringLiteral("CodigoPaciente");
        // Copies name, type, size and required flag of every exam field, so both tables read the
        // same columns and treat the same fields as the row's identity.
        for (TField* f : exam->Fields())
            CreateField(otherExam.get(), QString(), f->FieldName(), f->DataType(), f->Size())
                ->SetRequired(f->Required());
        // The second table opens before the fixture's patient and exam tables; the fixture's exam
        // table then reads the rows as they are at start.
        otherExam->Open();
        pac->Open();
        exam->Open();
    }
    // Releases the second table before its database and both before the fixture's own teardown, so
    // no table outlives the connection it reads through.
    void TearDown() override {
        otherExam.reset();
        other.reset();
        DataFixture::TearDown();
    }
    // Looks a field of the second table up by a Latin-1 name.
    TField* Other(const char* name) { return otherExam->FieldByName(QString::fromLatin1(name)); }

    std::unique_ptr<TDatabase> other;
    std::unique_ptr<TTable> otherExam;
};

// The error expected when a post or delete finds that the stored values differ from the ones the
// row was read with.
const QString kChangedByOther =
    QStringLiteral("Couldn't perform the edit because another user changed the record.");
// The error expected when the row read is gone from the file, including when its row number now
// holds another exam.
const QString kRemovedByOther =
    QStringLiteral("TableExame: Record not found: it was removed by another program");

// SILVA's exam is edited here while the second table posts a new Nota to the same row, which comes
// first in its patient index.
TEST_F(SafetyTest, AnEditOfARowThatAnotherProgramChangedFailsAndKeepsTheChanges) {
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    exam->Edit(); // SILVA's first exam
    peso->SetAsInteger(3600);

    otherExam->First();
    otherExam->Edit();
    Other("Nota")->SetAsString(QStringLiteral("relatório do outro"));
    otherExam->Post();

    // The post must fail and leave the data set in edit mode with the user's unsaved Peso of 3600.
    EXPECT_EQ(ErrorOf([&] { exam->Post(); }), kChangedByOther);
    EXPECT_EQ(exam->State(), TDataSetState::dsEdit);
    EXPECT_EQ(peso->AsInteger(), 3600);
    // The file still holds the original Peso 3500 beside the other table's Nota, so the failed
    // post wrote nothing.
    EXPECT_EQ(FileValue("SELECT Peso || ' ' || Nota FROM exame WHERE rowid = 1"),
              QStringLiteral("3500 relatório do outro"));

    // Cancel shows the other program's values; redone, the change is stored beside them.
    exam->Cancel();
    // Cancel rereads the row, so the redone edit starts from values that match the file and its
    // post goes through.
    EXPECT_EQ(nota->AsString(), QStringLiteral("relatório do outro"));
    exam->Edit();
    peso->SetAsInteger(3600);
    exam->Post();
    EXPECT_EQ(FileValue("SELECT Peso || ' ' || Nota FROM exame WHERE rowid = 1"),
              QStringLiteral("3600 relatório do outro"));
}

// Text another program stored in its own code page (Latin-1), not UTF-8.
TEST_F(SafetyTest, AStoreWritesOnlyWhatChangedSoAnotherProgramsBytesStay) {
    // CAST of a blob literal to TEXT stores the bytes as they are, with no conversion; the lines
    // below check how the field layer shows them.
    Exec("UPDATE paciente SET NOME = CAST(X'4A4FC34F' AS TEXT) WHERE NF = 1;"
         "UPDATE exame SET Nota = CAST(X'52656C6174F372696F' AS TEXT) WHERE rowid = 1");
    // Refresh makes the patient table reread rows that Exec changed behind it.
    pac->Refresh();
    ASSERT_TRUE(pac->Locate(QStringLiteral("NF"), 1, 0));
    EXPECT_EQ(nome->AsString(), QStringLiteral("JOÃO"));
    EXPECT_EQ(nota->AsString(), QStringLiteral("Relatório"));

    // Only Peso and DNASC are changed; NOME and Nota are read and left alone.
    exam->Edit();
    peso->SetAsInteger(3600);
    exam->Post();
    pac->Edit();
    dnasc->SetAsDateTime(EncodeDate(2024, 6, 2));
    pac->Post();
    // hex() shows NOME still holds exactly the bytes Exec stored, beside the new DNASC in the
    // file's text format, so the store wrote only the changed column.
    EXPECT_EQ(FileValue("SELECT hex(NOME) || ' ' || DNASC FROM paciente WHERE NF = 1"),
              QStringLiteral("4A4FC34F 2024-06-02 00:00:00.000"));
    // Likewise Nota keeps its stored bytes while Peso took the new value.
    EXPECT_EQ(FileValue("SELECT hex(Nota) || ' ' || Peso FROM exame WHERE rowid = 1"),
              QStringLiteral("52656C6174F372696F 3600"));

    // The row check still covers what was read and not written.
    exam->Edit();
    peso->SetAsInteger(3700);
    // Nota's stored bytes are replaced after the edit began; the post must compare Nota too,
    // although the user never changed it.
    Exec("UPDATE exame SET Nota = CAST(X'52656C6174E372696F' AS TEXT) WHERE rowid = 1");
    EXPECT_EQ(ErrorOf([&] { exam->Post(); }), kChangedByOther);
    exam->Cancel();
    // After Cancel the row is read again and shows the new stored bytes.
    EXPECT_EQ(nota->AsString(), QStringLiteral("Relatãrio"));

    // Changed by the user, a text is stored as it shows.
    pac->Edit();
    // Appending to the shown text marks NOME as changed, so it is written from its displayed form,
    // as the query below checks.
    nome->SetAsString(nome->AsString() + QStringLiteral(" SILVA"));
    pac->Post();
    EXPECT_EQ(FileValue("SELECT NOME FROM paciente WHERE NF = 1"), QStringLiteral("JOÃO SILVA"));
}

// The second table changes Nota while the fixture's exam row still shows the value read earlier.
TEST_F(SafetyTest, AnEditStartsFromTheStoredValuesAndADeleteChecksThemToo) {
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    otherExam->First();
    otherExam->Edit();
    Other("Nota")->SetAsString(QStringLiteral("mudada"));
    otherExam->Post();

    // The row shown is older than the file: the edit reads it again.
    EXPECT_EQ(nota->AsString(), QStringLiteral("primeiro"));
    // Edit rereads the current row, so the field shows the other table's value before the user
    // types anything.
    exam->Edit();
    EXPECT_EQ(nota->AsString(), QStringLiteral("mudada"));
    exam->Cancel();

    otherExam->Edit();
    Other("Pago")->SetAsBoolean(true);
    otherExam->Post();
    // Delete compares the stored values as a post does; Pago changed meanwhile, so it fails and
    // all three exams remain.
    EXPECT_EQ(ErrorOf([&] { exam->Delete(); }), kChangedByOther);
    EXPECT_EQ(FileValue("SELECT count(*) FROM exame"), QStringLiteral("3"));
    // Seen again, the row can be deleted.
    exam->Refresh();
    exam->Delete();
    EXPECT_EQ(FileValue("SELECT count(*) FROM exame"), QStringLiteral("2"));
}

TEST_F(SafetyTest, AReusedRowNumberIsNotTakenForTheRemovedRow) {
    // ANA's exam holds the highest row number, so SQLite gives it again.
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("ANA"), 0);
    // Confirms the current exam is ANA's before it is edited.
    ASSERT_EQ(peso->AsInteger(), 999);
    exam->Edit();
    peso->SetAsInteger(1000);

    // Patient 2 is ANA; her exam is removed and a new exam for patient 1 is inserted in its place.
    ASSERT_TRUE(otherExam->Locate(QStringLiteral("CodigoPaciente"), 2, 0));
    otherExam->Delete();
    otherExam->Insert();
    Other("CodigoPaciente")->SetAsInteger(1);
    Other("CodigoExame")->SetAsDateTime(EncodeDate(2025, 1, 2));
    Other("Peso")->SetAsInteger(4200);
    otherExam->Post();
    // The new exam sits at row 3, where ANA's exam was, so a check by row number alone would
    // accept it.
    ASSERT_EQ(FileValue("SELECT max(rowid) FROM exame"), QStringLiteral("3"));

    // Row 3 now holds another patient and creation time, so the post reports the row as removed
    // rather than changed, and the data set stays in edit.
    EXPECT_EQ(ErrorOf([&] { exam->Post(); }), kRemovedByOther);
    EXPECT_EQ(exam->State(), TDataSetState::dsEdit);
    exam->Cancel();
    // Nor does an edit or a delete begin on the other program's new exam.
    EXPECT_EQ(ErrorOf([&] { exam->Edit(); }), kRemovedByOther);
    EXPECT_EQ(ErrorOf([&] { exam->Delete(); }), kRemovedByOther);
    // The other table's exam is untouched by the refused post.
    EXPECT_EQ(FileValue("SELECT CodigoPaciente || ' ' || Peso FROM exame WHERE rowid = 3"),
              QStringLiteral("1.0 4200"));

    // The same patient with a new creation time is another exam as well.
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    // The newest of SILVA's exams is the one the second table inserted at row 3.
    exam->Last();
    ASSERT_EQ(peso->AsInteger(), 4200);
    exam->Edit();
    peso->SetAsInteger(1);
    // Row 3 is replaced by an exam of the same patient with another CodigoExame; since patient and
    // creation time identify an exam, the post rejects it as removed.
    Exec("DELETE FROM exame WHERE rowid = 3; INSERT INTO exame (rowid, CodigoPaciente, "
         "CodigoExame, Peso) VALUES (3, 1, '2025-01-03 00:00:00.000', 4300)");
    EXPECT_EQ(ErrorOf([&] { exam->Post(); }), kRemovedByOther);
    EXPECT_EQ(FileValue("SELECT Peso FROM exame WHERE rowid = 3"), QStringLiteral("4300"));
}

// Deletes the file under the open connections after an edit has begun, then tries a post, an
// insert, a delete and a raw SQL statement.
TEST_F(SafetyTest, ARemovedDatabaseFileRefusesEveryWrite) {
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    exam->Edit();
    peso->SetAsInteger(3700);
    const QString file = QDir(folder).filePath(QStringLiteral("database.sqlite"));
    // Removes the main file and the write-ahead log and shared-memory files SQLite may keep beside
    // it, so nothing of the database stays on disk.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));

    // The edit's post must fail with the moved-or-deleted text and keep the edit mode and the
    // user's value.
    const QString message = ErrorOf([&] { exam->Post(); });
    EXPECT_TRUE(message.contains(QStringLiteral("was moved or deleted"))) << message.toStdString();
    EXPECT_EQ(exam->State(), TDataSetState::dsEdit);
    EXPECT_EQ(peso->AsInteger(), 3700);
    exam->Cancel();

    exam->Insert();
    codigoExame->SetAsDateTime(Now());
    // Any error text counts here; the check is only that the insert is refused and the data set
    // stays in insert mode.
    EXPECT_NE(ErrorOf([&] { exam->Post(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(exam->State(), TDataSetState::dsInsert);
    exam->Cancel();
    EXPECT_NE(ErrorOf([&] { exam->Delete(); }), QStringLiteral("<no error>"));

    // A query on the fixture's connection is refused as well, so the refusal does not depend on
    // the table's post path.
    TQuery query(nullptr, QStringLiteral("Query1"));
    query.DatabaseName = QStringLiteral("DB");
    query.SetSQL(QStringLiteral("DELETE FROM exame"));
    EXPECT_NE(ErrorOf([&] { query.ExecSQL(); }), QStringLiteral("<no error>"));
}

} // namespace

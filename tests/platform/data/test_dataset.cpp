/*
 * Runs the data sets against the fixture's clinic file. It covers navigation and its end flags,
 * the insert, edit, post, cancel and delete cycle, and events. It also covers the link between
 * patients and their exams, filters and read-only tables, opens that fail on the first row,
 * Lookup, Locate, GotoCurrent and Refresh. A second fixture adds 400 generated names and names
 * with awkward case folding, so Locate can be checked against a plain walk of the rows, and row
 * fetching only as far as needed can be observed.
 */
#include "DataFixture.h"

#include <functional>

namespace {

using DataSetTest = DataFixture;

TEST_F(DataSetTest, NavigatesInIndexOrderWithBofAndEof) {
    // A closed table counts as empty.
    EXPECT_TRUE(pac->IsEmpty());
    pac->Open();
    EXPECT_EQ(Names(pac, nome), (QStringList{"ANA", "bruno", "SILVA", "Álvaro"}));
    pac->First();
    EXPECT_TRUE(pac->Bof());
    EXPECT_FALSE(pac->Eof());
    pac->Prior();
    EXPECT_TRUE(pac->Bof());
    EXPECT_EQ(nome->AsString(), QStringLiteral("ANA"));
    pac->Last();
    // Last already sets Eof, without a Next past the end.
    EXPECT_TRUE(pac->Eof());
    EXPECT_EQ(pac->RecNo(), 4);
    pac->Next();
    EXPECT_EQ(pac->RecNo(), 4);
    // MoveBy returns the distance actually moved: from row 4 only 3 steps back exist, so -3, and
    // Bof is set.
    EXPECT_EQ(pac->MoveBy(-10), -3);
    EXPECT_TRUE(pac->Bof());
}

TEST_F(DataSetTest, ReachingAnEndIsToldToTheViews) {
    struct Counter : TDataLink {
        void DataSetScrolled() override { ++scrolls; }
        int scrolls = 0;
    } views;
    views.SetDataSource(pacSource);
    pac->Open();
    pac->Last();
    // Zeroed after Open and Last so three notifications are counted: MoveBy(-1), the Next onto row
    // 4 and the Next that sets Eof without moving; the fourth Next changes nothing and is not
    // told.
    views.scrolls = 0;
    pac->MoveBy(-1);
    pac->Next(); // moves onto the last row
    pac->Next(); // does not move, but now stands at the end
    pac->Next(); // nothing changes
    EXPECT_EQ(views.scrolls, 3);
    EXPECT_TRUE(pac->Eof());
}

TEST_F(DataSetTest, InsertPostGetsTheEnginesNumberAndItsPlaceInOrder) {
    pac->Open();
    pac->Insert();
    EXPECT_EQ(pac->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(nf->IsNull());
    // A fresh insert is not modified until a field is set.
    EXPECT_FALSE(pac->Modified());
    nome->SetAsString(QStringLiteral("CARLA"));
    EXPECT_TRUE(pac->Modified());
    pac->Post();
    EXPECT_EQ(pac->State(), TDataSetState::dsBrowse);
    // NF comes from the file's counter, which follows the four seeded rows. In name order CARLA
    // falls between bruno and SILVA, so the row is third.
    EXPECT_EQ(nf->AsInteger(), 5);
    EXPECT_EQ(pac->RecNo(), 3); // ANA, bruno, CARLA
    EXPECT_EQ(FileValue("SELECT NOME FROM paciente WHERE NF = 5"), QStringLiteral("CARLA"));
}

TEST_F(DataSetTest, MovesStoreChangedRowsAndAbandonUnchangedOnes) {
    pac->Open();
    pac->Insert();
    pac->Next(); // an untouched new row is abandoned
    // Still 4 because the untouched insert was dropped, not stored.
    EXPECT_EQ(pac->RecordCount(), 4);

    pac->First();
    pac->Edit();
    nome->SetAsString(QStringLiteral("ANABELA"));
    pac->Next(); // a changed row is stored
    EXPECT_EQ(pac->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(FileValue("SELECT NOME FROM paciente WHERE NF = 2"), QStringLiteral("ANABELA"));

    pac->Edit();
    nome->SetAsString(QStringLiteral("NUNCA"));
    // After the move above the cursor is on bruno (NF 3), so Cancel restores that name and leaves
    // the file as it was.
    pac->Cancel();
    EXPECT_EQ(nome->AsString(), QStringLiteral("bruno"));
    EXPECT_EQ(FileValue("SELECT NOME FROM paciente WHERE NF = 3"), QStringLiteral("bruno"));
}

TEST_F(DataSetTest, EditOnAnEmptySetInserts) {
    pac->Open();
    ASSERT_TRUE(pac->Locate(QStringLiteral("NOME"), QStringLiteral("bruno"), 0));
    exam->Open();
    EXPECT_TRUE(exam->IsEmpty());
    // bruno has no exams, so Edit turns into Insert and fills the key from the master's NF 3.
    exam->Edit();
    EXPECT_EQ(exam->State(), TDataSetState::dsInsert);
    EXPECT_EQ(codigoPaciente->AsInteger(), 3);
}

TEST_F(DataSetTest, RequiredFieldsAreRefusedAndTheRowStaysInEdit) {
    pac->Open();
    exam->Open();
    // The detail stands on ANA's single exam, so Edit has a row to change.
    exam->Edit();
    codigoPaciente->Clear();
    EXPECT_EQ(ErrorOf([&] { exam->Post(); }),
              QStringLiteral("Field 'CodigoPaciente' must have a value"));
    EXPECT_EQ(exam->State(), TDataSetState::dsEdit);
    codigoPaciente->SetDisplayLabel(QStringLiteral("Paciente"));
    // The message uses the display label once one is set, and a move posts just like Post does.
    EXPECT_EQ(ErrorOf([&] { exam->Next(); }), QStringLiteral("Field 'Paciente' must have a value"));
    EXPECT_EQ(FileValue("SELECT count(*) FROM exame WHERE CodigoPaciente IS NULL"),
              QStringLiteral("0"));
}

TEST_F(DataSetTest, EventsRunInOrderAndAnAbortEndsTheOperationSilently) {
    pac->Open();
    exam->Open();
    QStringList log;
    exam->BeforeInsert = [&](TDataSet*) { log << "BeforeInsert"; };
    exam->AfterInsert = [&](TDataSet*) { log << "AfterInsert:" + codigoPaciente->AsString(); };
    exam->BeforeEdit = [&](TDataSet*) {
        log << "BeforeEdit";
        Abort();
    };
    exam->BeforePost = [&](TDataSet*) { log << "BeforePost"; };
    exam->AfterPost = [&](TDataSet*) { log << "AfterPost"; };
    exam->AfterScroll = [&](TDataSet*) { log << "AfterScroll"; };

    // The abort raises EAbort and leaves the table browsing; BeforeEdit is already logged.
    EXPECT_THROW(exam->Edit(), EAbort);
    EXPECT_EQ(exam->State(), TDataSetState::dsBrowse);
    exam->Insert();
    codigoExame->SetAsDateTime(Now());
    exam->Post();
    // The key 2 is ANA's NF, copied before AfterInsert. AfterScroll is set but missing from the
    // log, so neither Insert nor Post may raise it here.
    EXPECT_EQ(log, (QStringList{"BeforeEdit", "BeforeInsert", "AfterInsert:2", "BeforePost",
                                "AfterPost"}));
}

TEST_F(DataSetTest, DetailShowsItsMastersRowsAndGetsTheKeyBeforeAfterInsert) {
    pac->Open();
    exam->Open();
    struct Case {
        const char* patient;
        int exams;
    } cases[] = {{"SILVA", 2}, {"ANA", 1}, {"bruno", 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(pac->Locate(QStringLiteral("NOME"), QString::fromUtf8(c.patient), 0));
        EXPECT_EQ(exam->RecordCount(), c.exams) << c.patient;
    }
    QVariant keyAtAfterInsert;
    exam->AfterInsert = [&](TDataSet*) { keyAtAfterInsert = codigoPaciente->Value(); };
    // Each Locate on the master re-reads the detail; the counts match the seeded exams, 2, 1 and
    // 0.
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    exam->Insert();
    EXPECT_EQ(keyAtAfterInsert.toInt(), 1);
    EXPECT_FALSE(exam->Modified()); // the key alone is no change
}

TEST_F(DataSetTest, AMasterMoveOrModeChangeSettlesThePendingDetailFirst) {
    pac->Open();
    exam->Open();
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    exam->Insert();
    codigoExame->SetAsDateTime(EncodeDate(2025, 1, 1));
    peso->SetAsInteger(1234);
    // Álvaro follows SILVA in index order and has no exams.
    pac->Next(); // stores the exam, then moves
    EXPECT_EQ(FileValue("SELECT Peso FROM exame WHERE CodigoExame LIKE '2025-01-01%'"),
              QStringLiteral("1234"));
    EXPECT_EQ(nome->AsString(), QStringLiteral("Álvaro"));
    EXPECT_EQ(exam->RecordCount(), 0);

    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    exam->Edit();
    peso->SetAsInteger(2222);
    // The master leaving browse mode posts the changed exam before the master itself enters Edit.
    pac->Edit(); // a mode change of the master settles the exam too
    EXPECT_EQ(exam->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(FileValue("SELECT count(*) FROM exame WHERE Peso = 2222"), QStringLiteral("1"));
    pac->Cancel();

    exam->Edit();
    // The exam edit was never changed, so it is dropped rather than stored.
    pac->Insert(); // unchanged exam edit is abandoned; a new patient has no exams
    EXPECT_EQ(exam->State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(exam->IsEmpty());
    nome->SetAsString(QStringLiteral("NOVO"));
    pac->Post();
    EXPECT_TRUE(exam->IsEmpty());
    exam->Insert();
    // The new patient's NF, known only after its Post, becomes the exam key.
    EXPECT_EQ(codigoPaciente->AsInteger(), nf->AsInteger());
}

TEST_F(DataSetTest, FilterAndReadOnlyHideAndProtectRows) {
    TTable med(nullptr, QStringLiteral("TableMed"));
    med.DatabaseName = QStringLiteral("DB");
    med.TableName = QStringLiteral("Medico.DB");
    // The filter hides DRA. REIS, and Locate does not see the hidden row either.
    med.Filter = QStringLiteral("activo = true");
    med.Filtered = true;
    med.SetReadOnly(true);
    TField* medNome =
        new TStringField(&med, QStringLiteral("TableMedNOME"), QStringLiteral("NOME"), 50);
    med.Open();
    EXPECT_EQ(Names(&med, medNome), (QStringList{"DR. COSTA", "DR. LIMA"}));
    EXPECT_FALSE(med.Locate(QStringLiteral("NOME"), QStringLiteral("DRA. REIS"), 0));
    EXPECT_EQ(ErrorOf([&] { med.Edit(); }),
              QStringLiteral("TableMed: Cannot modify a read-only dataset"));
    EXPECT_EQ(ErrorOf([&] { med.Insert(); }),
              QStringLiteral("TableMed: Cannot modify a read-only dataset"));
    EXPECT_EQ(ErrorOf([&] { med.Delete(); }),
              QStringLiteral("TableMed: Cannot modify a read-only dataset"));
}

// The engine may accept a statement and fail only while it reads the first
// row: the data set is then not open, for any kind of data set, and opens
// once the cause is gone.
TEST_F(DataSetTest, AFailureWhileTheFirstRowIsReadLeavesTheDataSetClosed) {
    TQuery query(nullptr, QStringLiteral("Query1"));
    query.DatabaseName = QStringLiteral("DB");
    query.SetSQL(QStringLiteral("select NF, NOME from paciente where NOME like :pattern"));
    TTable med(nullptr, QStringLiteral("TableMed"));
    med.DatabaseName = QStringLiteral("DB");
    med.TableName = QStringLiteral("Medico.DB");
    new TStringField(&med, QStringLiteral("TableMedNOME"), QStringLiteral("NOME"), 50);
    // Past the engine's limit on a LIKE pattern, and arithmetic past its integers.
    const QString tooLong(50001, QLatin1Char('%'));
    const struct {
        TDataSet* dataSet;
        std::function<void()> breakIt, mendIt;
        const char* error;
    } cases[] = {
        {&query, [&] { query.Params[0].SetAsString(tooLong); },
         [&] { query.Params[0].SetAsString(QStringLiteral("%")); }, "pattern too complex"},
        {&med,
         [&] {
             med.Filter = QStringLiteral("abs(-9223372036854775807 - 1) > 0");
             med.Filtered = true;
         },
         [&] { med.Filtered = false; }, "integer overflow"},
    };
    // For each case a fresh source and link watch the data set. The failed open must leave every
    // view inactive without any ActiveChanged call, and the open after the mend must give exactly
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataSet->Name().toStdString());
        TDataSource source(nullptr, QStringLiteral("Source"));
        source.SetDataSet(c.dataSet);
        struct : TDataLink {
            int changes = 0;
            void ActiveChanged() override { ++changes; }
        } link;
        link.SetDataSource(&source);
        // Zeroed after attaching, so only changes caused by Open are counted.
        link.changes = 0;
        c.breakIt();
        const QString error = ErrorOf([&] { c.dataSet->Open(); });
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        EXPECT_FALSE(c.dataSet->Active());
        EXPECT_EQ(c.dataSet->State(), TDataSetState::dsInactive);
        EXPECT_EQ(source.State(), TDataSetState::dsInactive);
        EXPECT_FALSE(link.Active());
        EXPECT_EQ(link.changes, 0);
        // Navigation on the failed data set reports it closed, named by the data set.
        EXPECT_EQ(ErrorOf([&] { c.dataSet->First(); }),
                  c.dataSet->Name() +
                      QStringLiteral(": Cannot perform this operation on a closed dataset"));

        c.mendIt();
        c.dataSet->Open();
        EXPECT_TRUE(c.dataSet->Active());
        EXPECT_FALSE(c.dataSet->IsEmpty());
        EXPECT_EQ(link.changes, 1);
        c.dataSet->Close();
    }
}

TEST_F(DataSetTest, LookupReadsAnotherRowWithoutMovingOrSettling) {
    pac->Open();
    ASSERT_TRUE(pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0));
    pac->Edit();
    nome->SetAsString(QStringLiteral("SILVA SANTOS"));
    const int row = pac->RecNo();
    // bruno's NF is taken from the file rather than assumed.
    const int bruno = FileValue("select NF from paciente where NOME = 'bruno'").toInt();
    const int silva = nf->AsInteger();
    // The key field name is matched without regard to case.
    EXPECT_EQ(pac->Lookup(QStringLiteral("nf"), bruno, QStringLiteral("NOME")).toString(),
              QStringLiteral("bruno"));
    // The pending row as it is being edited.
    EXPECT_EQ(pac->Lookup(QStringLiteral("NF"), silva, QStringLiteral("NOME")).toString(),
              QStringLiteral("SILVA SANTOS"));
    // Keys of the wrong type, a fraction, text and a null all find nothing and return a null
    // variant instead of throwing.
    for (const QVariant& missing :
         {QVariant(999), QVariant(1.5), QVariant(QStringLiteral("x")), QVariant()})
        EXPECT_TRUE(pac->Lookup(QStringLiteral("NF"), missing, QStringLiteral("NOME")).isNull())
            << missing.toString().toStdString();
    // Lookup neither moved the cursor nor posted the edit, and the edited name never reached the
    // file.
    EXPECT_EQ(pac->State(), TDataSetState::dsEdit);
    EXPECT_EQ(pac->RecNo(), row);
    EXPECT_EQ(FileValue("select count(*) from paciente where NOME = 'SILVA SANTOS'"),
              QStringLiteral("0"));
    pac->Cancel();
    pac->Close();
    EXPECT_EQ(ErrorOf([&] { pac->Lookup(QStringLiteral("NF"), bruno, QStringLiteral("NOME")); }),
              QStringLiteral("TablePac: Cannot perform this operation on a closed dataset"));
}

TEST_F(DataSetTest, LocateComparesEachKindAsTheFieldDoes) {
    // Locate on a closed table throws rather than returning false.
    EXPECT_EQ(ErrorOf([&] { pac->Locate(QStringLiteral("NOME"), QStringLiteral("A"), 0); }),
              QStringLiteral("TablePac: Cannot perform this operation on a closed dataset"));
    pac->Open();
    exam->Open();
    // Without loCaseInsensitive, case must match; without loPartialKey, the whole value must
    // match.
    const int both = loCaseInsensitive | loPartialKey;
    struct Case {
        TDataSet* dataSet;
        const char* field;
        QVariant key;
        int options;
        bool found;
        TField* check;
        const char* expected;
    } cases[] = {
        {pac, "nome", "si", both, true, nome, "SILVA"},
        {pac, "NOME", "si", loCaseInsensitive, false, nome, "SILVA"},
        {pac, "NOME", "SIL", loPartialKey, true, nome, "SILVA"},
        {pac, "NOME", "sil", loPartialKey, false, nome, "SILVA"},
        {pac, "NOME", "b", both, true, nome, "bruno"},
        {pac, "NOME", "álv", both, true, nome, "Álvaro"},
        {pac, "NOME", "x", both, false, nome, "Álvaro"},
        {pac, "NF", 2, both, true, nome, "ANA"},
        {pac, "NF", "3", 0, true, nome, "bruno"},
        {pac, "DNASC", EncodeDate(2020, 2, 29) + EncodeTime(8, 15, 0, 0), 0, true, nome, "ANA"},
        {pac, "DNASC", EncodeDate(2020, 2, 29), 0, false, nome, "ANA"},
        {pac, "NF", 0, both, false, nome, "ANA"},
        {pac, "NF", 2.6, 0, false, nome, "ANA"},
        {pac, "NF", 3.0, 0, true, nome, "bruno"},
    };
    // A miss leaves the cursor where it was, so the expected name after a miss is the one the
    // previous case found.
    for (const Case& c : cases) {
        EXPECT_EQ(c.dataSet->Locate(QString::fromLatin1(c.field), c.key, c.options), c.found)
            << c.field << " " << c.key.toString().toStdString();
        EXPECT_EQ(c.check->AsString(), QString::fromUtf8(c.expected))
            << c.field << " " << c.key.toString().toStdString();
    }
    // A detail searches its master's rows only; dates by the day; date-times to the millisecond.
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    // SILVA's exams weigh 3500 and 4100; 999 is ANA's exam and lies outside this detail.
    EXPECT_FALSE(exam->Locate(QStringLiteral("Peso"), 999, both));
    // DataExame is a date field, so 2024-12-20 plus 0.9 of a day still matches that day.
    EXPECT_TRUE(exam->Locate(QStringLiteral("dataexame"), EncodeDate(2024, 12, 20) + 0.9, both));
    EXPECT_EQ(peso->AsInteger(), 4100);
    EXPECT_TRUE(exam->Locate(QStringLiteral("codigoexame"),
                             EncodeDate(2024, 12, 1) + EncodeTime(9, 0, 0, 0), both));
    EXPECT_EQ(peso->AsInteger(), 3500);
    // The stored time is 10:00:00.250, so 251 ms misses and 250 ms matches.
    EXPECT_FALSE(exam->Locate(QStringLiteral("codigoexame"),
                              EncodeDate(2024, 12, 20) + EncodeTime(10, 0, 0, 251), both));
    EXPECT_TRUE(exam->Locate(QStringLiteral("codigoexame"),
                             EncodeDate(2024, 12, 20) + EncodeTime(10, 0, 0, 250), both));
    // An empty key asks for an empty value.
    pac->Insert();
    // Post stores even an untouched new row, so there is now a patient whose name is NULL.
    pac->Post(); // a patient without a name
    pac->First();
    EXPECT_TRUE(pac->Locate(QStringLiteral("NOME"), QString(), both));
    EXPECT_TRUE(nome->IsNull());
}

TEST_F(DataSetTest, LocateSettlesAPendingRowFirst) {
    pac->Open();
    pac->Edit();
    nome->SetAsString(QStringLiteral("ANA MARIA"));
    // The pending edit on ANA (NF 2) is stored before the search, even though the search then
    // misses.
    EXPECT_FALSE(pac->Locate(QStringLiteral("NOME"), QStringLiteral("ninguém"), loPartialKey));
    EXPECT_EQ(pac->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(FileValue("SELECT NOME FROM paciente WHERE NF = 2"), QStringLiteral("ANA MARIA"));
}

TEST_F(DataSetTest, GotoCurrentMovesOntoTheSourcesRow) {
    pac->Open();
    exam->Open();
    TTable view(nullptr, QStringLiteral("TablePesq"));
    // Database and table names differ in case from the fixture's and still reach the same file.
    view.DatabaseName = QStringLiteral("db");
    view.TableName = QStringLiteral("PACIENTE.db");
    view.IndexName = QStringLiteral("IDX_NOME");
    view.SetReadOnly(true);
    view.Open();

    // The same patient: the exams stay where they are.
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    exam->Last();
    view.Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    pac->GotoCurrent(&view);
    // The view stands on the same patient, so the exams are not re-read and stay on row 2.
    EXPECT_EQ(exam->RecNo(), 2);

    // A pending exam is stored first, then the patients move.
    exam->Edit();
    peso->SetAsInteger(3333);
    view.Locate(QStringLiteral("NOME"), QStringLiteral("ANA"), 0);
    pac->GotoCurrent(&view);
    EXPECT_EQ(nome->AsString(), QStringLiteral("ANA"));
    EXPECT_EQ(FileValue("SELECT count(*) FROM exame WHERE Peso = 3333"), QStringLiteral("1"));
    // After the move, the detail shows ANA's only exam.
    EXPECT_EQ(peso->AsInteger(), 999);

    TTable other(nullptr, QStringLiteral("TableOutra"));
    other.DatabaseName = QStringLiteral("DB");
    other.TableName = QStringLiteral("Medico.DB");
    other.Open();
    // A table on another file is refused with this message.
    EXPECT_EQ(ErrorOf([&] { pac->GotoCurrent(&other); }),
              QStringLiteral("TablePac: Source and destination tables are incompatible"));

    // A new patient with nothing in it is dropped, a named one stored.
    pac->Insert();
    view.Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    pac->GotoCurrent(&view);
    // Still four patients, so the empty insert was dropped, not stored.
    EXPECT_EQ(FileValue("SELECT count(*) FROM paciente"), QStringLiteral("4"));
    pac->Insert();
    nome->SetAsString(QStringLiteral("ZÉ"));
    pac->GotoCurrent(&view);
    EXPECT_EQ(FileValue("SELECT count(*) FROM paciente WHERE NOME = 'ZÉ'"), QStringLiteral("1"));
    EXPECT_EQ(nome->AsString(), QStringLiteral("SILVA"));
    // A row stored by another program since the last read is found all the same.
    Exec("INSERT INTO paciente (NOME) VALUES ('AAA')");
    view.Refresh();
    view.Locate(QStringLiteral("NOME"), QStringLiteral("AAA"), 0);
    // pac itself was never refreshed, yet it must reach the row written outside it, which sorts
    // first.
    pac->GotoCurrent(&view);
    EXPECT_EQ(nome->AsString(), QStringLiteral("AAA"));
    EXPECT_EQ(pac->RecNo(), 1);

    pac->Close();
    EXPECT_EQ(ErrorOf([&] { pac->GotoCurrent(&view); }),
              QStringLiteral("TablePac: Cannot perform this operation on a closed dataset"));
}

TEST_F(DataSetTest, RefreshSeesOtherWritersAndStaysOnTheRow) {
    pac->Open();
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("bruno"), 0);
    Exec("INSERT INTO paciente (NOME) VALUES ('AAA'); DELETE FROM paciente WHERE NOME = 'SILVA';");
    pac->Refresh();
    // The cursor stays on bruno although a row was added before it and SILVA was removed.
    EXPECT_EQ(nome->AsString(), QStringLiteral("bruno"));
    EXPECT_EQ(Names(pac, nome), (QStringList{"AAA", "ANA", "bruno", "Álvaro"}));
}

TEST_F(DataSetTest, DeleteRemovesTheRowAndStandsOnTheNext) {
    pac->Open();
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("bruno"), 0);
    pac->Delete();
    // Deleting bruno leaves the cursor on the next row, SILVA.
    EXPECT_EQ(nome->AsString(), QStringLiteral("SILVA"));
    pac->Last();
    pac->Delete();
    // With no next row after the last one, the cursor falls back to the new last row, SILVA.
    EXPECT_EQ(nome->AsString(), QStringLiteral("SILVA"));
    EXPECT_EQ(FileValue("SELECT count(*) FROM paciente"), QStringLiteral("2"));
    pac->Insert();
    pac->Delete(); // deleting a row not yet stored just drops it
    // Two stored rows remain, since the unsaved insert was only dropped.
    EXPECT_EQ(pac->RecordCount(), 2);
}

TEST_F(DataSetTest, AFailedPostLeavesTheFileAndTheRowAsTheyWere) {
    Exec("CREATE TRIGGER no_zero BEFORE UPDATE ON exame WHEN NEW.Peso = 0 BEGIN SELECT "
         "RAISE(ABORT, 'peso zero'); END;");
    pac->Open();
    exam->Open();
    exam->Edit();
    peso->SetAsInteger(0);
    nota->SetAsString(QStringLiteral("alterada"));
    QString message = ErrorOf([&] { exam->Post(); });
    // The engine's own message is passed through.
    EXPECT_TRUE(message.contains(QStringLiteral("peso zero"))) << message.toStdString();
    EXPECT_EQ(exam->State(), TDataSetState::dsEdit);
    EXPECT_EQ(nota->AsString(), QStringLiteral("alterada"));
    // The file still holds both original notes, and the row keeps the pending value in Edit.
    EXPECT_EQ(FileValue("SELECT group_concat(Nota) FROM exame WHERE CodigoPaciente = 1"),
              QStringLiteral("primeiro,segundo"));
}

} // namespace

namespace {

// Names that differ by case, accents, letters that share a case folding with
// an ASCII one (the Kelvin sign, the long s) and Greek sigmas, behind enough
// other names that their keys are not all read when the table opens.
class ManyNamesTest : public DataFixture {
protected:
    // Adds M001 to M400 and then the 30 names, giving 434 patients in all.
    void SetUp() override {
        DataFixture::SetUp();
        Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
             "INSERT INTO paciente (NOME) SELECT printf('M%03d', i) FROM n;");
        QString insert = QStringLiteral("INSERT INTO paciente (NOME) VALUES ");
        QStringList values;
        for (const char* name : kNames)
            values << QStringLiteral("('%1')").arg(QString::fromUtf8(name));
        Exec((insert + values.join(QLatin1Char(',')) + QLatin1Char(';')).toUtf8().constData());
    }

    // The first row in the table's order whose name matches, by walking it.
    int ExpectedRecNo(const QString& key, TLocateOptions options) {
        // The reference uses Qt's whole-string case folding, so Locate must fold the same way for
        // the Kelvin sign, the long s and the sigmas.
        const QString k = options & loCaseInsensitive ? key.toCaseFolded() : key;
        for (int i = 0; pac->HasRow(i); ++i) {
            QString name = pac->ValueAt(i, nome).toString();
            if (options & loCaseInsensitive)
                name = name.toCaseFolded();
            // An empty key with loPartialKey falls back to equality, matching only an empty name;
            // the result is 1-based and 0 means no match.
            if ((options & loPartialKey) && !k.isEmpty() ? name.startsWith(k) : name == k)
                return i + 1;
        }
        return 0;
    }

    static constexpr const char* kNames[] = {
        "JOÃO SILVA", "joão alves", "João Bento", "JOÄO",      "JOAO",  "CONCEIÇÃO",
        "conceição",  "Conceiçao",  "ÂNGELA",     "ângela",    "ANA",   "ana",
        "\u212Aarl",  "KARL",       "karla",      "\u017Fara", "SARA",  "ΣΟΦΊΑ",
        "σοφία",      "ςοφ",        "STRASSE",    "straße",    "ÉMILE", "émile",
        "Ørsted",     "ørsted",     "İzmir",      "izmir",     "Z",     "z"};
};

TEST_F(ManyNamesTest, LocateFindsTheFirstMatchInOrderForEveryKey) {
    pac->Open();
    QStringList keys = {QStringLiteral("nobody"), QStringLiteral("JOÃX"), QStringLiteral("ÂNGELO"),
                        QStringLiteral("M2"), QStringLiteral("m399")};
    // Every prefix of every name is tried as typed, upper-cased and lower-cased, under all four
    // option sets.
    for (const char* name : kNames) {
        const QString n = QString::fromUtf8(name);
        for (int length = 1; length <= n.size(); ++length)
            keys << n.left(length) << n.left(length).toUpper() << n.left(length).toLower();
    }
    for (int options :
         {loCaseInsensitive | loPartialKey, int(loCaseInsensitive), int(loPartialKey), 0}) {
        for (const QString& key : keys) {
            const int expected = ExpectedRecNo(key, options);
            pac->Last(); // a row that no key names, so a miss is seen
            const int before = pac->RecNo();
            EXPECT_EQ(pac->Locate(QStringLiteral("NOME"), key, options), expected > 0)
                << key.toStdString() << " options " << options;
            // On a miss the cursor must stay on the last row.
            EXPECT_EQ(pac->RecNo(), expected > 0 ? expected : before)
                << key.toStdString() << " options " << options;
            if (expected > 0) {
                EXPECT_EQ(nome->AsString(), pac->ValueAt(expected - 1, nome).toString());
            }
        }
    }
}

TEST_F(ManyNamesTest, KeysAreReadAsFarAsTheyAreNeeded) {
    pac->Open();
    // 30 names, 4 seeded patients and 400 generated ones make 434.
    const int count = static_cast<int>(std::size(kNames)) + 404;
    EXPECT_FALSE(pac->AllRowsFetched());
    // Opening fetches only part of the rows.
    EXPECT_LT(pac->FetchedRowCount(), count);
    // A far row is found, and counted from the start.
    ASSERT_TRUE(pac->Locate(QStringLiteral("NOME"), QStringLiteral("z"), loCaseInsensitive));
    EXPECT_EQ(pac->RecNo(), ExpectedRecNo(QStringLiteral("z"), loCaseInsensitive));
    EXPECT_GT(pac->RecNo(), 400);
    // Finding a far row fetched everything up to it, and RecordCount still gives the whole table.
    EXPECT_EQ(pac->RecordCount(), count);
    pac->Close();

    // Another program's rows stored between two reads appear once or not at
    // all until the next refresh; none appears twice.
    pac->Open();
    // Moving 50 rows in fetches part of the table before the outside writes.
    pac->MoveBy(50);
    Exec("INSERT INTO paciente (NOME) VALUES ('AAA'), ('AAB'); DELETE FROM paciente WHERE NOME "
         "= 'M300';");
    QList<qint64> numbers;
    for (pac->First(); !pac->Eof(); pac->Next())
        numbers << nf->AsInteger();
    // Rows fetched after the outside writes may be shifted, but no NF may be seen twice.
    EXPECT_EQ(QSet<qint64>(numbers.begin(), numbers.end()).size(), numbers.size());
    pac->Refresh();
    // 434 plus two inserts minus one delete makes 435.
    EXPECT_EQ(pac->RecordCount(), count + 1);
    pac->First();
    EXPECT_EQ(nome->AsString(), QStringLiteral("AAA"));

    // Deleting a row moves the later ones up by one.
    ASSERT_TRUE(pac->Locate(QStringLiteral("NOME"), QStringLiteral("M100"), 0));
    const int at = pac->RecNo();
    pac->Delete();
    EXPECT_EQ(nome->AsString(), QStringLiteral("M101"));
    ASSERT_TRUE(pac->Locate(QStringLiteral("NOME"), QStringLiteral("M200"), 0));
    // With M100 gone, M101 takes its row, so M200 sits 99 rows after it.
    EXPECT_EQ(pac->RecNo(), at + 99);
    pac->Prior();
    EXPECT_EQ(nome->AsString(), QStringLiteral("M199"));
    // Back to 434 after the delete.
    EXPECT_EQ(pac->RecordCount(), count);
}

} // namespace

#include "DataFixture.h"

#include <QTest>

namespace {

class MainFileTest : public DataFixture {
protected:
    // SILVA's exam, the first row of the exams, stored with a new weight.
    void storeSilvasWeight(int grams) {
        pac->Open();
        exam->Open();
        pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
        exam->Edit();
        peso->SetAsInteger(grams);
        exam->Post();
    }
};

const char* kWeights = "SELECT Peso FROM exame ORDER BY rowid";

// A list of the same connection left on its first row holds a read of the
// file older than the store; it lets go of it for the store and reads on.
TEST_F(MainFileTest, AStoreMadeWhileAListIsHalfReadIsInTheMainFileAndTheListReadsOn) {
    TQuery list(nullptr, QStringLiteral("QueryLista"));
    list.DatabaseName = QStringLiteral("DB");
    list.SetSQL(QStringLiteral("SELECT Peso FROM exame ORDER BY rowid"));
    list.Open();
    ASSERT_EQ(list.FieldByName(QStringLiteral("Peso"))->AsString(), QStringLiteral("3500"));
    storeSilvasWeight(3600);

    EXPECT_EQ(FirstColumnInACopyOfTheMainFile(folder, kWeights),
              (QStringList{QStringLiteral("3600"), QStringLiteral("4100"), QStringLiteral("999")}));
    QStringList listed{list.FieldByName(QStringLiteral("Peso"))->AsString()};
    for (list.Next(); !list.Eof(); list.Next())
        listed << list.FieldByName(QStringLiteral("Peso"))->AsString();
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral("3500"), QStringLiteral("4100"), QStringLiteral("999")}));
}

// Another program's write after the list began would otherwise make every
// store of this connection fail as "in use" while the list stays open.
TEST_F(MainFileTest, AStoreAfterAnotherProgramsWriteSucceedsWhileAListIsHalfRead) {
    TQuery list(nullptr, QStringLiteral("QueryLista"));
    list.DatabaseName = QStringLiteral("DB");
    list.SetSQL(QStringLiteral("SELECT Peso FROM exame ORDER BY rowid"));
    list.Open();
    pac->Open();
    exam->Open();
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    StoredDatabase(folder).Exec(QStringLiteral("UPDATE medico SET NOME = NOME || '.'"));
    exam->Edit();
    peso->SetAsInteger(3700);
    EXPECT_NO_THROW(exam->Post());
    EXPECT_EQ(FileValue("SELECT Peso FROM exame WHERE rowid = 1"), QStringLiteral("3700"));
    EXPECT_EQ(FirstColumnInACopyOfTheMainFile(folder, kWeights),
              (QStringList{QStringLiteral("3700"), QStringLiteral("4100"), QStringLiteral("999")}));
    list.Last();
    EXPECT_EQ(list.RecNo(), 3);
}

TEST_F(MainFileTest, EveryWriteOfTheConnectionIsInTheMainFileAlone) {
    pac->Open();
    exam->Open();
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("ANA"), 0);
    exam->Edit();
    peso->SetAsInteger(1000);
    exam->Post();
    EXPECT_EQ(
        FirstColumnInACopyOfTheMainFile(folder, kWeights),
        (QStringList{QStringLiteral("3500"), QStringLiteral("4100"), QStringLiteral("1000")}));
    // A statement run by a query, outside any table.
    TQuery query(nullptr, QStringLiteral("Query1"));
    query.DatabaseName = QStringLiteral("DB");
    query.SetSQL(QStringLiteral("UPDATE exame SET Peso = Peso + 1"));
    query.ExecSQL();
    EXPECT_EQ(
        FirstColumnInACopyOfTheMainFile(folder, kWeights),
        (QStringList{QStringLiteral("3501"), QStringLiteral("4101"), QStringLiteral("1001")}));
    exam->Refresh(); // the row as the statement left it
    exam->Delete();
    EXPECT_EQ(FirstColumnInACopyOfTheMainFile(folder, kWeights),
              (QStringList{QStringLiteral("3501"), QStringLiteral("4101")}));
}

TEST_F(MainFileTest, TheLogIsNotStartedOverBeforeTheMainFileIsOnDisk) {
    storeSilvasWeight(3600);
    // Frames in the log after another program's change, the main file
    // brought up to date by it.
    StoredDatabase other(folder);
    auto framesAfterAChange = [&] {
        other.Exec(QStringLiteral("UPDATE medico SET NOME = NOME || '.'"));
        const QList<QVariant> result =
            other.Rows(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")).value(0);
        return result.value(1).toInt();
    };
    // Before the program returns to its events, the store's copy in the
    // main file may not be on disk yet: the change goes after it in the log.
    const int whileCopyPending = framesAfterAChange();
    QCoreApplication::processEvents();
    framesAfterAChange();
    // Once it is on disk, the log starts over.
    EXPECT_LT(framesAfterAChange(), whileCopyPending);
}

} // namespace

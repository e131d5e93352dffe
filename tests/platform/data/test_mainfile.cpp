#include "DataFixture.h"

#include <QTest>

namespace {

using MainFileTest = DataFixture;

const char* kWeights = "SELECT Peso FROM exame ORDER BY rowid";

TEST_F(MainFileTest, AStoreMadeWhileAListIsHalfReadReachesTheMainFileOnceTheListCloses) {
    // A list of the same connection left on its first row keeps a snapshot
    // of the file older than the store.
    TQuery list(nullptr, QStringLiteral("QueryLista"));
    list.DatabaseName = QStringLiteral("DB");
    list.SetSQL(QStringLiteral("SELECT Peso FROM exame"));
    list.Open();
    pac->Open();
    exam->Open();
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    exam->Edit();
    peso->SetAsInteger(3600);
    exam->Post();
    ASSERT_EQ(FileValue("SELECT Peso FROM exame WHERE rowid = 1"), QStringLiteral("3600"));

    list.Close();
    const QStringList stored = {QStringLiteral("3600"), QStringLiteral("4100"),
                                QStringLiteral("999")};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return FirstColumnInACopyOfTheMainFile(folder, kWeights) == stored; }));
    EXPECT_EQ(FirstColumnInACopyOfTheMainFile(folder, kWeights), stored);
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
    pac->Open();
    exam->Open();
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    exam->Edit();
    peso->SetAsInteger(3600);
    exam->Post();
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

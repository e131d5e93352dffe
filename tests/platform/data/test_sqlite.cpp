/*
 * Tests the SQLite connection wrapper directly on a file in a fresh temporary folder. The tests
 * cover scripts of several statements, the last insert id and change count, opening without
 * creating, and the in-use flag of the engine error when another connection holds the write lock.
 */
#include "platform/core/Exceptions.h"
#include "platform/data/Sqlite.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ConnectionTest : public ::testing::Test {
protected:
    // Only names the file; each test chooses whether its connection creates it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("c.sqlite"));
    }
    QTemporaryDir dir;
    QString file;
};

TEST_F(ConnectionTest, ScriptsRunWholeAndTheLastChangeIsReported) {
    Connection db(file, Connection::Mode::CreateNew);
    db.Exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT); "
                           "INSERT INTO t (v) VALUES ('a'), ('b'), ('c');"));
    // Exec runs every statement of the script, so the three-row insert leaves the last id at 3.
    EXPECT_EQ(db.LastInsertId(), 3);
    db.Exec(QStringLiteral("UPDATE t SET v = 'x' WHERE id >= 2"));
    // Changes counts the rows of the last statement only: ids 2 and 3.
    EXPECT_EQ(db.Changes(), 2);
    Statement count = db.Prepare(QStringLiteral("SELECT count(*) FROM t WHERE v = 'x'"));
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.ColumnInt64(0), 2);
    EXPECT_THROW(db.Exec(QStringLiteral("INSERT INTO nowhere VALUES (1)")), EDBEngineError);
}

TEST_F(ConnectionTest, AMissingFileIsNotMadeWhenOnlyAnExistingOneIsAsked) {
    EXPECT_THROW(Connection(file, Connection::Mode::OpenExisting), EDBEngineError);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ConnectionTest, AWriterBlockedByAnotherConnectionFailsAsInUse) {
    Connection first(file, Connection::Mode::CreateNew);
    // BEGIN IMMEDIATE takes the write lock and the transaction stays open, so the second
    // connection's insert waits 20 ms and then fails with InUse set.
    first.Exec(QStringLiteral("CREATE TABLE t (v); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);"));
    Connection second(file, Connection::Mode::OpenExisting);
    second.SetBusyTimeout(20);
    try {
        second.Exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        FAIL() << "no error";
    } catch (const EDBEngineError& e) {
        EXPECT_TRUE(e.InUse) << e.Message.toStdString();
    }
    // Once the first connection commits, the same insert on the second succeeds.
    first.Exec(QStringLiteral("COMMIT"));
    second.Exec(QStringLiteral("INSERT INTO t VALUES (2)"));
    EXPECT_EQ(second.Changes(), 1);
}

} // namespace

#pragma once

#include "platform/core/Component.h"
#include "platform/data/AliasFile.h"
#include "platform/data/Sqlite.h"

#include <QHash>
#include <QTimer>
#include <memory>

// The folder of an alias; throws EDatabaseError naming the alias when unknown.
QString AliasFolder(const QString& alias);
constexpr const char* kDatabaseFileName = "database.sqlite";

// A connection to the database of an alias. Tables and queries reach it by
// its DatabaseName.
class TDatabase : public TComponent {
    Q_OBJECT
public:
    explicit TDatabase(QObject* owner = nullptr, const QString& name = QString());
    ~TDatabase() override;

    QString AliasName;
    QString SessionName = QStringLiteral("Default");
    bool LoginPrompt = false;
    QString DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name);
    // Connects at load time when set before the layout finishes loading.
    // The tables of the same layout that open at load are checked against
    // the file first: a file on which one of them could not open is refused
    // before anything in it is changed.
    bool ConnectedAtLoad = false;

    bool Connected() const { return connection_ != nullptr; }
    void SetConnected(bool connected);
    void Open();
    void Close();
    void Loaded() override;

    // These throw when not connected.
    Statement Prepare(const QString& sql) const;
    qint64 LastInsertId() const;
    bool InTransaction() const;
    void SetBusyTimeout(int milliseconds);
    // The file cannot be written, as found when it was opened: its
    // permissions, its folder's, those of the engine's side files, or the
    // engine's own refusal.
    bool ReadOnly() const;
    // Throws when the file the connection holds is no longer the one at its
    // path (moved or deleted while the program runs): a write would vanish.
    void CheckFileInPlace() const;
    // The SQL name of a table file ("eco.DB" -> "eco"), found without regard
    // to case; empty when the database has no such table.
    QString SqlTableName(const QString& tableFileName);

    // The connection that a DatabaseName names, compared without regard to case.
    static TDatabase* Find(const QString& databaseName);

    // Has every list of this connection let go of its read of the file: a
    // read held across a write would make the write fail once another
    // program has written, and would keep the write out of the main file.
    void ReleaseReads() { emit releasingReads(); }

signals:
    void releasingReads();

private:
    friend class WriteTransaction;
    const Connection& connection() const;
    void checkTablesOpeningAtLoad() const;
    void switchToWriteAheadLog();
    void findWhetherWritingBegins();
    void keepMainFileWhole();
    void checkpoint(int committedFrames) noexcept;
    void syncMainFile() noexcept;

    QString databaseName_;
    QString fileName_;
    std::unique_ptr<Connection> connection_;
    bool readOnly_ = false;
    // A connection of its own that copies each commit into the main file:
    // the program's connection may hold a view of the file that forbids it.
    std::unique_ptr<Connection> checkpointer_;
    QTimer checkpointRetry_;
    // The main file is put on disk just after a store returns, not within
    // it; until then this connection's read keeps any writer from starting
    // the log over, so the log still holds what the disk may lack.
    std::unique_ptr<Connection> logGuard_;
    bool mainFileUnsynced_ = false;
    QTimer mainFileSync_;
};

// One write to the file: takes the write lock at once (waiting for another
// program as long as the busy timeout allows), checks that the file is still
// in place, and rolls back unless committed. Inside a transaction that is
// already open it only checks the file.
class WriteTransaction {
public:
    explicit WriteTransaction(TDatabase& database);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void Commit();

private:
    const Connection& connection_;
    bool open_ = false;
};

#include "platform/data/Database.h"

#include "platform/core/Exceptions.h"
#include "platform/data/Table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

QList<QPointer<TDatabase>>& sessionDatabases() {
    static QList<QPointer<TDatabase>> databases;
    return databases;
}

// How long a statement waits for another program's lock on the file.
constexpr int kBusyTimeoutMs = 5000;
// How often a lock that the engine does not wait for is tried again.
constexpr int kLockRetryMs = 20;
// How often the main file is brought up to date while a view of the file
// that is still held stops it.
constexpr int kCheckpointRetryMs = 250;

// This process may write the file, its folder (where the engine makes its
// side files) and each side file another program left; nothing is written.
bool mayBeWritten(const QString& path) {
    auto writable = [](const QString& file) {
        return ::faccessat(AT_FDCWD, QFile::encodeName(file).constData(), W_OK, AT_EACCESS) == 0;
    };
    if (!writable(path) || !writable(QFileInfo(path).absolutePath()))
        return false;
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        const QString file = path + QLatin1String(side);
        if (QFileInfo::exists(file) && !writable(file))
            return false;
    }
    return true;
}

[[noreturn]] void connectionError(const QString& alias, const QString& reason) {
    throw EDatabaseError(
        QStringLiteral("Cannot connect to database alias '%1': %2").arg(alias, reason));
}

} // namespace

QString AliasFolder(const QString& alias) {
    const QString configFile = AliasConfigFile();
    const QString unreadable = QStringLiteral("the alias file %1 cannot be read").arg(configFile);
    if (!QFileInfo::exists(configFile))
        connectionError(alias, unreadable);
    QString folder;
    bool found = false;
    try {
        found = ReadAliasFolder(configFile, alias, &folder);
    } catch (const EDatabaseError&) {
        connectionError(alias, unreadable);
    }
    if (!found)
        connectionError(alias, QStringLiteral("the alias is not defined in %1").arg(configFile));
    return folder;
}

TDatabase::TDatabase(QObject* owner, const QString& name) : TComponent(owner, name) {
    sessionDatabases().append(this);
    checkpointRetry_.setInterval(kCheckpointRetryMs);
    QObject::connect(&checkpointRetry_, &QTimer::timeout, this, [this] { checkpoint(-1); });
    mainFileSync_.setSingleShot(true);
    mainFileSync_.setInterval(0);
    QObject::connect(&mainFileSync_, &QTimer::timeout, this, [this] { syncMainFile(); });
}

TDatabase::~TDatabase() {
    Close();
    sessionDatabases().removeAll(this);
}

void TDatabase::SetDatabaseName(const QString& name) {
    databaseName_ = name;
}

TDatabase* TDatabase::Find(const QString& databaseName) {
    for (const QPointer<TDatabase>& db : sessionDatabases())
        if (db && db->DatabaseName().compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

void TDatabase::Loaded() {
    if (ConnectedAtLoad)
        Open();
}

void TDatabase::SetConnected(bool connected) {
    connected ? Open() : Close();
}

void TDatabase::Open() {
    if (connection_)
        return;
    const QString folder = AliasFolder(AliasName);
    if (!QFileInfo(folder).isDir())
        connectionError(AliasName, QStringLiteral("the folder %1 does not exist").arg(folder));
    const QString path = QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFileInfo::exists(path))
        connectionError(AliasName, QStringLiteral("the database file %1 does not exist").arg(path));

    auto fail = [&](const QString& what, const EDBEngineError& error) {
        connectionError(AliasName, QStringLiteral("%1 (%2)").arg(what, error.Message));
    };
    auto openConnection = [&](Connection::Mode mode) {
        std::unique_ptr<Connection> connection;
        try {
            connection = std::make_unique<Connection>(path, mode, QString());
        } catch (const EDBEngineError& error) {
            fail(QStringLiteral("the database file %1 cannot be opened").arg(path), error);
        }
        connection->SetBusyTimeout(kBusyTimeoutMs);
        // Only reads until the file is known to be ours: a file we refuse stays as it was.
        try {
            connection->Exec(QStringLiteral("PRAGMA schema_version;"));
        } catch (const EDBEngineError& error) {
            fail(QStringLiteral("the file %1 is not a usable database").arg(path), error);
        }
        return connection;
    };
    const bool mayWrite = mayBeWritten(path);
    std::unique_ptr<Connection> connection;
    if (mayWrite) {
        connection = openConnection(Connection::Mode::OpenExisting);
    } else {
        try {
            connection = openConnection(Connection::Mode::ReadOnly);
        } catch (const EDatabaseError&) {
            // A file in write-ahead-log mode needs its log beside it, which a
            // read-only folder cannot take: without a log or a journal left
            // by another program, the file alone is all there is to read.
            if (QFileInfo::exists(path + QLatin1String("-wal")) ||
                QFileInfo::exists(path + QLatin1String("-journal")))
                throw;
            connection = openConnection(Connection::Mode::ReadOnlyUnchanging);
        }
    }
    connection_ = std::move(connection);
    fileName_ = path;
    readOnly_ = !mayWrite || connection_->ReadOnly();
    try {
        checkTablesOpeningAtLoad();
    } catch (const Exception& error) {
        Close();
        connectionError(AliasName, QStringLiteral("the file %1 is not this database (%2); "
                                                  "nothing in it was changed")
                                       .arg(path, error.Message));
    }
    try {
        if (!readOnly_)
            switchToWriteAheadLog();
        if (!readOnly_)
            findWhetherWritingBegins();
        connection_->Exec(QStringLiteral("PRAGMA synchronous=FULL;"));
        if (!readOnly_)
            keepMainFileWhole();
    } catch (const EDBEngineError& error) {
        Close();
        fail(QStringLiteral("the file %1 is not a usable database").arg(path), error);
    }
    connection_->AddCaseFoldFunction("ulmaro_fold");
}

void TDatabase::checkTablesOpeningAtLoad() const {
    if (!parent())
        return;
    for (TTable* table : parent()->findChildren<TTable*>(QString(), Qt::FindDirectChildrenOnly))
        if (table->ActiveAtLoad && !table->Active() && Find(table->DatabaseName) == this)
            table->CheckFile();
}

void TDatabase::switchToWriteAheadLog() {
    // Write-ahead log with full sync: a power cut loses at most the row being
    // stored and never damages the file, and a list read in one program
    // never holds up a store in another.
    // Another program's lock is waited for as long as any statement waits;
    // the engine gives up at once when that program holds the write lock, so
    // the switch is tried again until then. A file still locked keeps its
    // journal and is written in it: only a write that then fails says so.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        connection_->SetBusyTimeout(std::max(0, kBusyTimeoutMs - int(waited.elapsed())));
        try {
            connection_->Exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
            break;
        } catch (const EDBEngineError& error) {
            if (!error.InUse) {
                readOnly_ = true; // the engine will not write the file
                break;
            }
        }
        if (waited.elapsed() >= kBusyTimeoutMs)
            break;
        QThread::msleep(kLockRetryMs);
    }
    connection_->SetBusyTimeout(kBusyTimeoutMs);
}

void TDatabase::findWhetherWritingBegins() {
    // A write-ahead log or its index that cannot be written shows only when a
    // write begins; beginning one writes nothing. A write lock held elsewhere
    // says nothing about the file, so it is not waited for.
    connection_->SetBusyTimeout(0);
    try {
        connection_->Exec(QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;"));
    } catch (const EDBEngineError& error) {
        connection_->ExecQuietly("ROLLBACK");
        readOnly_ = !error.InUse;
    }
    connection_->SetBusyTimeout(kBusyTimeoutMs);
}

void TDatabase::keepMainFileWhole() {
    Statement mode = connection_->Prepare(QStringLiteral("PRAGMA journal_mode"));
    if (!mode.Step() || mode.ColumnText(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return; // a rollback journal writes each commit into the main file itself
    // A copy of the main file alone, as a backup takes it, holds every
    // stored change: each commit is copied into it at once. The copy waits
    // for no disk: the log, already on disk, stays whole until it is.
    checkpointer_ = std::make_unique<Connection>(fileName_, Connection::Mode::OpenExisting);
    checkpointer_->Exec(QStringLiteral("PRAGMA synchronous=OFF;"));
    logGuard_ = std::make_unique<Connection>(fileName_, Connection::Mode::OpenExisting);
    connection_->OnCommit([this](int frames) { checkpoint(frames); });
    checkpoint(-1); // what a program that ended without closing left in the log
}

void TDatabase::checkpoint(int committedFrames) noexcept {
    if (!checkpointer_)
        return;
    // The main file reaches the disk before the log may be started over.
    syncMainFile();
    if (mainFileUnsynced_) {
        checkpointRetry_.start();
        return;
    }
    logGuard_->ExecQuietly("BEGIN; SELECT count(*) FROM sqlite_master;");
    mainFileUnsynced_ = true;
    // The frames up to our commit are on disk (its sync covered the whole
    // log); another program's later ones, or any on a retry, may not be.
    auto syncLog = [this] {
        const int log = ::open(QFile::encodeName(fileName_ + QLatin1String("-wal")).constData(),
                               O_RDONLY | O_CLOEXEC);
        if (log >= 0) {
            ::fdatasync(log);
            ::close(log);
        }
    };
    if (committedFrames < 0)
        syncLog();
    int copied = 0;
    const bool whole = checkpointer_->Checkpoint(&copied);
    if (committedFrames >= 0 && copied > committedFrames) {
        syncLog();
        syncMainFile();
    } else {
        mainFileSync_.start();
    }
    // A view of the file still held, here or by another program, keeps the
    // latest commits in the log; they are copied as soon as it ends.
    if (whole)
        checkpointRetry_.stop();
    else if (!checkpointRetry_.isActive())
        checkpointRetry_.start();
}

void TDatabase::syncMainFile() noexcept {
    if (!mainFileUnsynced_)
        return;
    if (!checkpointer_->SyncMainFile())
        return; // the log stays whole: it still holds what the disk lacks
    logGuard_->ExecQuietly("COMMIT");
    mainFileUnsynced_ = false;
}

bool TDatabase::ReadOnly() const {
    return connection_ && readOnly_;
}

void TDatabase::CheckFileInPlace() const {
    if (!connection().FileMoved())
        return;
    throw EDatabaseError(
        QStringLiteral("The database file %1 was moved or deleted while the program was running; "
                       "nothing was stored. Close the program and restore the file.")
            .arg(QDir::toNativeSeparators(fileName_)));
}

WriteTransaction::WriteTransaction(TDatabase& database) : connection_(database.connection()) {
    if (!connection_.InTransaction()) {
        database.ReleaseReads();
        connection_.Exec(QStringLiteral("BEGIN IMMEDIATE"));
        open_ = true;
    }
    try {
        database.CheckFileInPlace();
    } catch (...) {
        if (open_)
            connection_.ExecQuietly("ROLLBACK");
        throw;
    }
}

WriteTransaction::~WriteTransaction() {
    if (open_)
        connection_.ExecQuietly("ROLLBACK");
}

void WriteTransaction::Commit() {
    if (!open_)
        return;
    connection_.Exec(QStringLiteral("COMMIT"));
    open_ = false;
}

void TDatabase::Close() {
    if (!connection_)
        return;
    checkpointRetry_.stop();
    mainFileSync_.stop();
    syncMainFile();
    logGuard_.reset();
    checkpointer_.reset();
    mainFileUnsynced_ = false;
    // The last connection to close copies the log into the main file, with
    // the program's own sync.
    connection_.reset();
    fileName_.clear();
    readOnly_ = false;
}

const Connection& TDatabase::connection() const {
    if (!connection_)
        throw EDatabaseError(QStringLiteral("%1: Database is not connected").arg(Name()));
    return *connection_;
}

Statement TDatabase::Prepare(const QString& sql) const {
    return connection().Prepare(sql);
}

qint64 TDatabase::LastInsertId() const {
    return connection().LastInsertId();
}

bool TDatabase::InTransaction() const {
    return connection().InTransaction();
}

void TDatabase::SetBusyTimeout(int milliseconds) {
    connection(); // throws when not connected
    connection_->SetBusyTimeout(milliseconds);
}

QString TDatabase::SqlTableName(const QString& tableFileName) {
    return FindTableName(connection(), TableBaseName(tableFileName));
}

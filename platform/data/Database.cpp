#include "platform/data/Database.h"

#include "platform/core/Exceptions.h"
#include "platform/data/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QList<QPointer<TDatabase>>& sessionDatabases() {
    static QList<QPointer<TDatabase>> databases;
    return databases;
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
    std::unique_ptr<Connection> connection;
    try {
        connection = std::make_unique<Connection>(path, Connection::Mode::OpenExisting, QString());
    } catch (const EDBEngineError& error) {
        fail(QStringLiteral("the database file %1 cannot be opened").arg(path), error);
    }
    connection->SetBusyTimeout(5000);
    const QString unusable = QStringLiteral("the file %1 is not a usable database").arg(path);
    // Only reads until the file is known to be ours: a file we refuse stays as it was.
    try {
        connection->Exec(QStringLiteral("PRAGMA schema_version;"));
    } catch (const EDBEngineError& error) {
        fail(unusable, error);
    }
    connection_ = std::move(connection);
    fileName_ = path;
    try {
        checkTablesOpeningAtLoad();
    } catch (const Exception& error) {
        Close();
        connectionError(AliasName, QStringLiteral("the file %1 is not this database (%2); "
                                                  "nothing in it was changed")
                                       .arg(path, error.Message));
    }
    // Write-ahead log with full sync: a power cut loses at most the row being
    // stored and never damages the file; readers and the writer do not block.
    // A file that cannot be written keeps its journal mode.
    try {
        connection_->Exec(
            connection_->ReadOnly()
                ? QStringLiteral("PRAGMA synchronous=FULL;")
                : QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"));
    } catch (const EDBEngineError& error) {
        Close();
        fail(unusable, error);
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

bool TDatabase::ReadOnly() const {
    if (!connection_)
        return false;
    return connection_->ReadOnly() || !QFileInfo(QFileInfo(fileName_).absolutePath()).isWritable();
}

void TDatabase::CheckFileInPlace() const {
    if (!connection().FileMoved())
        return;
    throw EDatabaseError(
        QStringLiteral("The database file %1 was moved or deleted while the program was running; "
                       "nothing was stored. Close the program and restore the file.")
            .arg(QDir::toNativeSeparators(fileName_)));
}

WriteTransaction::WriteTransaction(const TDatabase& database) : connection_(database.connection()) {
    if (!connection_.InTransaction()) {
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
    connection_.reset();
    fileName_.clear();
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
    QString base = QFileInfo(tableFileName).fileName().section(QLatin1Char('.'), 0, 0);
    Statement find = Prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?1)"));
    find.Bind(1, base);
    return find.Step() ? find.ColumnText(0) : QString();
}

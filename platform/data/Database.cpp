#include "platform/data/Database.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

QList<QPointer<TDatabase>>& sessionDatabases() {
    static QList<QPointer<TDatabase>> databases;
    return databases;
}

// Case-folding for comparisons that ignore case beyond ASCII (accented names).
void foldFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const unsigned char* text = sqlite3_value_text(argv[0]);
    int bytes = sqlite3_value_bytes(argv[0]);
    QByteArray folded =
        QString::fromUtf8(reinterpret_cast<const char*>(text), bytes).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()),
                        SQLITE_TRANSIENT);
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
    if (db_)
        return;
    const QString folder = AliasFolder(AliasName);
    if (!QFileInfo(folder).isDir())
        connectionError(AliasName, QStringLiteral("the folder %1 does not exist").arg(folder));
    const QString path = QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFileInfo::exists(path))
        connectionError(AliasName, QStringLiteral("the database file %1 does not exist").arg(path));

    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    auto fail = [&](const QString& what) {
        QString reason =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        connectionError(AliasName, QStringLiteral("%1 (%2)").arg(what, reason));
    };
    if (rc != SQLITE_OK)
        fail(QStringLiteral("the database file %1 cannot be opened").arg(path));
    sqlite3_busy_timeout(db, 5000);
    // Only reads until the file is known to be ours: a file we refuse stays as it was.
    rc = sqlite3_exec(db, "PRAGMA schema_version;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("the file %1 is not a usable database").arg(path));
    try {
        checkRequiredTables(db, path);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    // Write-ahead log with full sync: a power cut loses at most the row being
    // stored and never damages the file; readers and the writer do not block.
    // A file that cannot be written keeps its journal mode.
    const char* setup = sqlite3_db_readonly(db, "main") == 1
                            ? "PRAGMA synchronous=FULL;"
                            : "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
    rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("the file %1 is not a usable database").arg(path));
    sqlite3_create_function_v2(db, "ulmaro_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               foldFunction, nullptr, nullptr, nullptr);
    db_ = db;
    fileName_ = path;
}

void TDatabase::checkRequiredTables(sqlite3* db, const QString& path) const {
    QStringList missing;
    Statement find(
        db, QStringLiteral(
                "SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?1)"));
    for (const QString& table : RequiredTables) {
        find.Reset();
        find.Bind(1, QFileInfo(table).fileName().section(QLatin1Char('.'), 0, 0));
        if (!find.Step())
            missing << table;
    }
    if (!missing.isEmpty())
        connectionError(AliasName, QStringLiteral("the file %1 is not this database: it has no "
                                                  "table %2; nothing in it was changed")
                                       .arg(path, missing.join(QStringLiteral(", "))));
}

bool TDatabase::ReadOnly() const {
    if (!db_)
        return false;
    return sqlite3_db_readonly(db_, "main") == 1 ||
           !QFileInfo(QFileInfo(fileName_).absolutePath()).isWritable();
}

void TDatabase::CheckFileInPlace() const {
    int moved = 0;
    if (sqlite3_file_control(Handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
        !moved)
        return;
    throw EDatabaseError(
        QStringLiteral("The database file %1 was moved or deleted while the program was running; "
                       "nothing was stored. Close the program and restore the file.")
            .arg(QDir::toNativeSeparators(fileName_)));
}

WriteTransaction::WriteTransaction(const TDatabase& database) : db_(database.Handle()) {
    if (sqlite3_get_autocommit(db_)) {
        const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            ThrowSqliteError(db_, rc);
        open_ = true;
    }
    try {
        database.CheckFileInPlace();
    } catch (...) {
        if (open_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

WriteTransaction::~WriteTransaction() {
    if (open_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
    if (!open_)
        return;
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
    open_ = false;
}

void TDatabase::Close() {
    if (!db_)
        return;
    // Statements still held by tables are finalized by them; close_v2 waits for that.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    fileName_.clear();
}

sqlite3* TDatabase::Handle() const {
    if (!db_)
        throw EDatabaseError(QStringLiteral("%1: Database is not connected").arg(Name()));
    return db_;
}

QString TDatabase::SqlTableName(const QString& tableFileName) {
    QString base = QFileInfo(tableFileName).fileName().section(QLatin1Char('.'), 0, 0);
    Statement find(
        Handle(),
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?1)"));
    find.Bind(1, base);
    return find.Step() ? find.ColumnText(0) : QString();
}

/*
 * Wraps the SQLite C API so that every failing call throws std::runtime_error carrying the
 * engine's message. A Connection owns the database handle: it opens the file, sets a busy timeout,
 * WAL journaling and full sync, and then runs plain SQL or hands out Statements. A Statement owns
 * one prepared query on that handle and is used in order: bind, then step until no row is left,
 * then read columns, then reset before it runs again. Because Statements borrow the Connection's
 * handle, every Statement must be destroyed before its Connection.
 */
#include "tools/Sqlite.h"

#include "tools/DbAdmin.h"

#include <QFileInfo>
#include <sqlite3.h>
#include <stdexcept>

namespace dbadmin {

namespace {

// Every error path in the file ends here, so callers only ever see std::runtime_error.
[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

} // namespace

Statement::Statement(sqlite3* db, const QString& sql) : db_(db), sql_(sql) {
    QByteArray text = sql.toUtf8();
    // A failed prepare throws from the constructor, so the destructor never runs; finalize then
    // only ever sees a statement that was built.
    check(sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt_, nullptr), "prepare");
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::check(int rc, const char* what) const {
    if (rc != SQLITE_OK)
        fail(QStringLiteral("SQL error (%1) in \"%2\": %3")
                 .arg(QLatin1String(what), sql_, QString::fromUtf8(sqlite3_errmsg(db_))));
}

void Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index), "bind");
}

void Statement::bindInt(int index, qint64 value) {
    check(sqlite3_bind_int64(stmt_, index, value), "bind");
}

void Statement::bindDouble(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value), "bind");
}

void Statement::bindText(int index, const QString& value) {
    // A null QString binds SQL NULL, while an empty but non-null one binds ''.
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is freed when this method
    // returns.
    check(sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT),
          "bind");
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is read before the reset so that the text reported comes from the failed step.
    QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    fail(QStringLiteral("SQL error in \"%1\": %2").arg(sql_, message));
}

void Statement::execute() {
    // Any row a statement returns is stepped past and dropped.
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // Clearing the bindings sets every parameter back to NULL, so values never carry over into the
    // next run.
    sqlite3_clear_bindings(stmt_);
}

qint64 Statement::columnInt(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

QString Statement::columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    // The byte count is read after the text pointer, as SQLite requires, so embedded NULs are
    // kept; a NULL column gives a null QString.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index)) : QString();
}

bool Statement::columnIsNull(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

Connection::Connection(const QString& file, Mode mode) {
    // Without SQLITE_OPEN_CREATE, Mode::OpenExisting fails on a missing file instead of creating
    // an empty one.
    int flags = SQLITE_OPEN_READWRITE | (mode == Mode::CreateNew ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The handle can be null when SQLite could not allocate it; only the code is then left for
        // the message.
        QString message =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        fail(QStringLiteral("cannot open database %1: %2").arg(file, message));
    }
    // The program may hold the database open while the tool works on it.
    sqlite3_busy_timeout(db_, 5000);
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

Connection::~Connection() {
    sqlite3_close(db_);
}

void Connection::exec(const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db_));
        // SQLite allocates the error text, so it must be freed with sqlite3_free before the throw.
        sqlite3_free(error);
        fail(QStringLiteral("SQL error in \"%1\": %2").arg(sql, message));
    }
}

qint64 Connection::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

qint64 Connection::scalar(const QString& sql) {
    Statement statement(db_, sql);
    // A query that returns no rows gives 0, so a missing row and a stored 0 look the same.
    return statement.step() ? statement.columnInt(0) : 0;
}

bool Connection::hasTable(const QString& name) {
    // NOCASE lets "Patients" match a table stored as "patients".
    Statement statement(db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                            "name = ?1 COLLATE NOCASE"));
    statement.bindText(1, name);
    return statement.step();
}

bool Connection::trySetJournalMode(const QString& mode) {
    try {
        Statement statement(db_, QStringLiteral("PRAGMA journal_mode=%1").arg(mode));
        return statement.step() && statement.columnText(0).compare(mode, Qt::CaseInsensitive) == 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::unique_ptr<Connection> OpenExisting(const QString& folder) {
    QString file = DatabaseFile(folder);
    // The file is checked first, so a missing database is reported with its folder instead of a
    // bare open error.
    if (!QFileInfo(file).isFile())
        fail(QStringLiteral("no database in %1 (missing %2); create it first").arg(folder, file));
    return std::make_unique<Connection>(file, Connection::Mode::OpenExisting);
}

} // namespace dbadmin

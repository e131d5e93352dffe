/*
 * Wraps the SQLite C library in two owning classes: a Connection opens one file in one of four
 * modes and prepares Statements on its handle, and a Statement binds Qt values, steps rows and
 * turns columns back into QVariant or text. Every engine failure goes through ThrowSqliteError,
 * which gives busy or locked files a message asking the user to retry. Text read from the file, in
 * columns and in the case-folding SQL function alike, is decoded as UTF-8 or else as Windows-1252.
 * The free helpers quote identifiers, find tables without regard to case and number parameter
 * markers.
 */
#include "platform/data/Sqlite.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Windows1252.h"

#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

void ThrowSqliteError(sqlite3* db, int code, const QString& context) {
    QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    // The low byte of an extended result code is its primary code, so extended codes such as
    // SQLITE_BUSY_SNAPSHOT or SQLITE_LOCKED_SHAREDCACHE also count as in use.
    const int primary = code & 0xff;
    const bool inUse = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    if (inUse)
        message =
            QStringLiteral("The database is in use by another program; try again in a moment (%1)")
                .arg(message);
    throw EDBEngineError(PrefixedWithName(context, message), inUse);
}

QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    // Embedded quotes are doubled, so a"b becomes "a""b" and cannot end the identifier early.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TableBaseName(const QString& tableFileName) {
    // Only the text before the first dot is kept: "a.b.DB" gives "a".
    return QFileInfo(tableFileName).fileName().section(QLatin1Char('.'), 0, 0);
}

QString FindTableName(const Connection& db, const QString& name) {
    // The engine's built-in lower() folds only ASCII letters, so names differing in accented
    // letters' case do not match.
    Statement find = db.Prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?1)"));
    find.Bind(1, name);
    // Only the first match is returned; an empty string means no such table.
    return find.Step() ? find.ColumnText(0) : QString();
}

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // Passing the byte length lets the engine stop at the end of the buffer; tail is left pointing
    // just past the first statement.
    int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &stmt_, &tail);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db, rc);
    // Preparing text that holds only whitespace or comments succeeds without giving a handle.
    if (!stmt_)
        throw EDBEngineError(QStringLiteral("The statement is empty"));
    // One statement at a time: anything after the first is refused, not ignored.
    while (tail && *tail &&
           (*tail == ' ' || *tail == '\n' || *tail == '\r' || *tail == '\t' || *tail == ';'))
        ++tail;
    // Only whitespace and semicolons are skipped after the first statement, so "SELECT 1;;" is
    // accepted but "SELECT 1; -- note" is refused. The handle is finalized here because a throwing
    // constructor never runs the destructor.
    if (tail && *tail) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw EDBEngineError(QStringLiteral("Only one SQL statement can be run at a time"));
    }
}

// The moved-from object keeps db_ but loses its handle, so its destructor finalizes nothing and
// IsValid is false.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The handle held so far is finalized before this object takes over the other's; the
        // self-move check stops it finalizing the handle it would then keep.
        if (stmt_)
            sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_)
        sqlite3_finalize(stmt_);
}

void Statement::Reset() {
    // Afterwards every parameter is null until it is bound again.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::ParameterCount() const {
    return sqlite3_bind_parameter_count(stmt_);
}

QString Statement::ParameterName(int position) const {
    return QString::fromUtf8(sqlite3_bind_parameter_name(stmt_, position));
}

// Example: markers [":a", "?", ":a"] are prepared as "SELECT :a,?,:a"; the engine gives two
// parameters, named ":a" and "" (a bare "?" has no name), because a repeated name is one
// parameter.
QStringList NumberParameters(const QStringList& markers) {
    if (markers.isEmpty())
        return {};
    // The engine numbers them without the statement's tables, so an empty
    // database in memory serves.
    const Connection scratch(QStringLiteral(":memory:"), Connection::Mode::CreateNew);
    // The probe is declared after the scratch connection, so it is finalized first when both leave
    // scope.
    const Statement probe =
        scratch.Prepare(QStringLiteral("SELECT ") + markers.join(QLatin1Char(',')));
    QStringList names;
    for (int i = 1; i <= probe.ParameterCount(); ++i)
        names << probe.ParameterName(i);
    return names;
}

void Statement::Bind(int position, const QVariant& value) {
    int rc;
    // Both an invalid QVariant and a null one of any type bind SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt_, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(stmt_, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, position, value.toDouble());
            break;
        case QMetaType::QDate: {
            // Dates are stored as ISO text. SQLITE_TRANSIENT makes the engine copy the bytes,
            // since t is destroyed when the case ends.
            QByteArray t = DateToIso(FromQDate(value.toDate())).toUtf8();
            rc = sqlite3_bind_text(stmt_, position, t.constData(), static_cast<int>(t.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            QByteArray t = DateTimeToIso(FromQDateTime(value.toDateTime())).toUtf8();
            rc = sqlite3_bind_text(stmt_, position, t.constData(), static_cast<int>(t.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Any other type, strings included, is bound as the UTF-8 of what toString gives.
            QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, position, t.constData(), static_cast<int>(t.size()),
                                   SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is reset before the throw, so it can be stepped again from its start.
    sqlite3_reset(stmt_);
    ThrowSqliteError(db_, rc);
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}

QString Statement::ColumnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

QString Statement::ColumnDeclType(int column) const {
    const char* t = sqlite3_column_decltype(stmt_, column);
    return t ? QString::fromUtf8(t) : QString();
}

bool Statement::ColumnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool Statement::ColumnIsText(int column) const {
    const int type = sqlite3_column_type(stmt_, column);
    // A blob counts as text here, matching Column, which reads blobs through ColumnText.
    return type == SQLITE_TEXT || type == SQLITE_BLOB;
}

qint64 Statement::ColumnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::ColumnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QString Statement::ColumnText(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    // The length is read after sqlite3_column_text, so it counts the bytes of the text form that
    // call produced.
    int bytes = sqlite3_column_bytes(stmt_, column);
    // Another program may have stored its own code page: shown as near as it can be.
    return text ? DecodeUtf8OrWindows1252(reinterpret_cast<const char*>(text), bytes) : QString();
}

QVariant Statement::Column(int column) const {
    // The value's storage class, not the column's declared type, chooses the QVariant type:
    // integers become qint64.
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(ColumnInt64(column));
    case SQLITE_FLOAT:
        return QVariant(ColumnDouble(column));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(ColumnText(column));
    }
}

Connection::Connection(const QString& file, Mode mode)
    : Connection(file, mode, QStringLiteral("cannot open database %1").arg(file)) {}

Connection::Connection(const QString& file, Mode mode, const QString& errorContext) {
    int flags = SQLITE_OPEN_READWRITE;
    QByteArray name = file.toUtf8();
    switch (mode) {
    case Mode::CreateNew:
        flags |= SQLITE_OPEN_CREATE;
        break;
    case Mode::OpenExisting:
        break;
    case Mode::ReadOnly:
        // The read-only modes replace the read-write flag instead of adding to it.
        flags = SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadOnlyUnchanging:
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded() + "?immutable=1";
        break;
    }
    const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The engine usually returns a handle even when opening fails; its message is read by
        // ThrowSqliteError before the handle is closed and the error rethrown.
        sqlite3* failed = db_;
        db_ = nullptr;
        try {
            ThrowSqliteError(failed, rc, errorContext);
        } catch (...) {
            sqlite3_close(failed);
            throw;
        }
    }
}

Connection::~Connection() {
    // The hook is removed so the engine no longer holds a pointer into committed_, which is
    // destroyed with this object.
    if (committed_)
        sqlite3_wal_hook(db_, nullptr, nullptr);
    // Statements still held elsewhere are finalized by their owners; close_v2 waits for that.
    sqlite3_close_v2(db_);
}

Statement Connection::Prepare(const QString& sql) const {
    return Statement(db_, sql);
}

void Connection::Exec(const QString& sql) const {
    char* error = nullptr;
    // Statements of the script run in order until one fails; those before it keep their effect.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    sqlite3_free(error); // the connection's own message says the same
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
}

qint64 Connection::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::Changes() const {
    return sqlite3_changes(db_);
}

void Connection::SetBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

bool Connection::ExecQuietly(const char* sql) const noexcept {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Connection::InTransaction() const {
    // Autocommit is off only while an explicit transaction is open.
    return !sqlite3_get_autocommit(db_);
}

bool Connection::ReadOnly() const {
    // The engine returns -1 when there is no "main" database, so only 1 counts as read-only.
    return sqlite3_db_readonly(db_, "main") == 1;
}

bool Connection::FileMoved() const {
    int moved = 0;
    // A failed file control also counts as moved, since the engine then cannot tell.
    return sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved;
}

bool Connection::Checkpoint(int* copiedFrames) const noexcept {
    int logFrames = 0, copied = 0;
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    if (copiedFrames)
        *copiedFrames = copied;
    // A reader still using an older snapshot stops the copy short, leaving copied below logFrames.
    return rc == SQLITE_OK && copied == logFrames;
}

bool Connection::SyncMainFile() const noexcept {
    sqlite3_file* file = nullptr;
    // The main file's handle is fetched from the engine and its own sync method is called
    // directly.
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    return file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) == SQLITE_OK;
}

void Connection::OnCommit(std::function<void(int frames)> committed) {
    // The function lives on the heap so the address given to the engine as hook data stays fixed;
    // the lambda captures nothing, so it converts to a C function pointer.
    committed_ = std::make_unique<std::function<void(int)>>(std::move(committed));
    sqlite3_wal_hook(
        db_,
        [](void* hook, sqlite3*, const char*, int frames) {
            (*static_cast<std::function<void(int)>*>(hook))(frames);
            return SQLITE_OK;
        },
        committed_.get());
}

namespace {

void foldFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const unsigned char* text = sqlite3_value_text(argv[0]);
    // The engine converts non-text arguments to text first, so a number is folded as its digits.
    int bytes = sqlite3_value_bytes(argv[0]);
    QByteArray folded =
        DecodeUtf8OrWindows1252(reinterpret_cast<const char*>(text), bytes).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()),
                        SQLITE_TRANSIENT);
}

} // namespace

void Connection::AddCaseFoldFunction(const char* name) {
    // Declaring the function deterministic lets the engine reuse its results and use it in indexes
    // and generated columns.
    sqlite3_create_function_v2(db_, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               foldFunction, nullptr, nullptr, nullptr);
}

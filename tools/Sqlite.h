#pragma once

// Thin RAII wrapper over the SQLite C API for the admin tool; every failure
// becomes std::runtime_error carrying the engine's message.

#include <QByteArray>
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace dbadmin {

class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQLite.
    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString& value); // a null QString binds NULL
    void bindBool(int index, bool value) { bindInt(index, value ? 1 : 0); }

    // Steps once; true while a row is available.
    bool step();
    // Runs a statement that returns no rows, then makes it ready to run again.
    void execute();
    void reset();

    qint64 columnInt(int index) const;
    QString columnText(int index) const;
    bool columnIsNull(int index) const;

private:
    void check(int rc, const char* what) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString sql_;
};

class Connection {
public:
    enum class Mode { CreateNew, OpenExisting };
    Connection(const QString& file, Mode mode);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const QString& sql);
    std::unique_ptr<Statement> prepare(const QString& sql) {
        return std::make_unique<Statement>(db_, sql);
    }
    qint64 lastInsertId() const;
    qint64 scalar(const QString& sql);
    bool hasTable(const QString& name);
    // False when the engine keeps its mode, e.g. while another connection uses the write-ahead log.
    bool trySetJournalMode(const QString& mode);

private:
    sqlite3* db_ = nullptr;
};

// Runs a body inside one transaction, rolled back when it throws.
template <typename Body> void inTransaction(Connection& db, Body&& body) {
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        body();
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
}

// Opens the database of an existing alias folder, with a clear error when it is missing.
std::unique_ptr<Connection> OpenExisting(const QString& folder);

} // namespace dbadmin

#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement, finalized when it goes out of scope.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql); // throws EDBEngineError
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool IsValid() const { return stmt_ != nullptr; }
    void Reset();                                   // ready to run again, bindings cleared
    void Bind(int position, const QVariant& value); // 1-based
    int ParameterCount() const;
    // The engine's name of a parameter ("?3", ":nome", "@x", "$x"); empty for a bare "?".
    QString ParameterName(int position) const;
    bool Step(); // true while a row is ready
    void Run() {
        while (Step()) {
        }
    }
    int ColumnCount() const;
    QString ColumnName(int column) const;
    QString ColumnDeclType(int column) const;
    QVariant Column(int column) const; // by storage class
    qint64 ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    QString ColumnText(int column) const;
    bool ColumnIsNull(int column) const;
    bool ColumnIsText(int column) const; // stored as text (or a blob)

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A connection of its own to one database file, closed when it goes out of
// scope. TDatabase holds the program's file through one; the admin tool and
// the tests open files with it directly.
class Connection {
public:
    enum class Mode {
        CreateNew,
        OpenExisting,
        ReadOnly,
        // Read only, and trusted not to change while open: the one way to read
        // a file in write-ahead-log mode whose log cannot be made beside it.
        ReadOnlyUnchanging,
    };
    Connection(const QString& file, Mode mode); // throws EDBEngineError
    // As above, the error of a file that cannot be opened told after `errorContext`.
    Connection(const QString& file, Mode mode, const QString& errorContext);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Statement Prepare(const QString& sql) const;
    // Runs statements separated by semicolons, as a script.
    void Exec(const QString& sql) const;
    // For clean-up where a failure has nowhere to go; false when it failed.
    bool ExecQuietly(const char* sql) const noexcept;
    qint64 LastInsertId() const;
    int Changes() const; // rows the last statement changed
    // How long a statement waits for another program's lock before failing.
    void SetBusyTimeout(int milliseconds);
    bool InTransaction() const;
    bool ReadOnly() const; // the engine may not write the file
    // The file the connection holds is no longer the one at its path (or
    // the engine cannot tell).
    bool FileMoved() const;
    // Copies what the write-ahead log holds into the main file as far as no
    // reader's older view of the file needs it, without waiting; true when
    // the main file alone then holds every committed change. `copiedFrames`
    // receives how far into the log the main file now holds.
    bool Checkpoint(int* copiedFrames = nullptr) const noexcept;
    // Puts what was written to the main file on the disk; false when it failed.
    bool SyncMainFile() const noexcept;
    // Called after each transaction this connection commits to a file in
    // write-ahead-log mode, with the number of frames the log then holds;
    // it must not throw.
    void OnCommit(std::function<void(int frames)> committed);
    // A one-argument SQL function `name` that folds text's case beyond ASCII
    // (accented letters), for comparisons that ignore case; null stays null.
    void AddCaseFoldFunction(const char* name);

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<std::function<void(int)>> committed_;
};

// The engine's parameters for marker tokens taken from a statement, in
// their order there: one name per parameter number, as ParameterName gives.
QStringList NumberParameters(const QStringList& markers);

[[noreturn]] void ThrowSqliteError(sqlite3* db, int code, const QString& context = QString());
QString QuoteIdentifier(const QString& name);
// A table file's name as its SQL table is called: "C:/data/eco.DB" -> "eco".
QString TableBaseName(const QString& tableFileName);
// The SQL name of the table called `name` in the file, found without regard
// to case; empty when it has none.
QString FindTableName(const Connection& db, const QString& name);

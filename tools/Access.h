#pragma once

// How the admin tool opens and changes a database file, on the data layer's
// own connection.

#include "platform/data/Sqlite.h"

#include <QString>
#include <memory>

namespace dbadmin {

// Opens (or creates) a database file as the tool works on it: waiting for the
// program while it holds the file, with the program's journal settings.
std::unique_ptr<Connection> OpenDatabase(const QString& file, Connection::Mode mode);
// The database of an existing alias folder, with a clear error when it is missing.
std::unique_ptr<Connection> OpenExisting(const QString& folder);

qint64 Scalar(const Connection& db, const QString& sql);
// Throws naming the first of `tables` the database in `folder` lacks.
void RequireTables(const Connection& db, const QString& folder, const QStringList& tables);
// False when the engine keeps its mode, e.g. while another connection uses the write-ahead log.
bool TrySetJournalMode(const Connection& db, const QString& mode);

// Runs a statement that returns no rows, then makes it ready to run again.
inline void Execute(Statement& statement) {
    statement.Run();
    statement.Reset();
}
// A text parameter; a null string stores NULL.
inline QVariant TextValue(const QString& text) {
    return text.isNull() ? QVariant() : QVariant(text);
}

// Runs a body inside one transaction, rolled back when it throws.
template <typename Body> void InTransaction(const Connection& db, Body&& body) {
    db.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        body();
        db.Exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            db.Exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
}

} // namespace dbadmin

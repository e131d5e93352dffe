/*
 * Opens database files with a busy wait, the WAL journal and full sync, and checks that an alias
 * folder's database and its tables exist before any work starts. OpenExisting looks for the file
 * first, so a missing database is reported with the folder and the expected path. Scalar reads one
 * value, and TrySetJournalMode reports through its result whether the engine accepted a new
 * journal mode, turning any exception into false.
 */
#include "tools/Access.h"

#include "tools/DbAdmin.h"

#include <QFileInfo>
#include <stdexcept>

namespace dbadmin {

std::unique_ptr<Connection> OpenDatabase(const QString& file, Connection::Mode mode) {
    auto db = std::make_unique<Connection>(file, mode);
    // The program may hold the database open while the tool works on it.
    db->SetBusyTimeout(5000);
    db->Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    db->Exec(QStringLiteral("PRAGMA synchronous=FULL"));
    return db;
}

std::unique_ptr<Connection> OpenExisting(const QString& folder) {
    const QString file = DatabaseFile(folder);
    if (!QFileInfo(file).isFile())
        throw std::runtime_error(QStringLiteral("no database in %1 (missing %2); create it first")
                                     .arg(folder, file)
                                     .toStdString());
    return OpenDatabase(file, Connection::Mode::OpenExisting);
}

qint64 Scalar(const Connection& db, const QString& sql) {
    Statement statement = db.Prepare(sql);
    // A query that yields no row gives 0 instead of failing.
    return statement.Step() ? statement.ColumnInt64(0) : 0;
}

void RequireTables(const Connection& db, const QString& folder, const QStringList& tables) {
    // Tables are checked in the order given, so the error names the first missing one; an empty
    // name from FindTableName means the table is absent.
    for (const QString& table : tables)
        if (FindTableName(db, table).isEmpty())
            throw std::runtime_error(QStringLiteral("the database in %1 has no table %2")
                                         .arg(folder, table)
                                         .toStdString());
}

bool TrySetJournalMode(const Connection& db, const QString& mode) {
    try {
        Statement statement = db.Prepare(QStringLiteral("PRAGMA journal_mode=%1").arg(mode));
        return statement.Step() && statement.ColumnText(0).compare(mode, Qt::CaseInsensitive) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace dbadmin

/*
 * Creates a new exam database file in a folder from the declared tables, with options to skip
 * tables or columns, to override column types and to include or leave out the columns flagged
 * cfAddedAtStart. Options name columns as table.column, compared in lower case. CreateDatabase
 * first checks every option name, then refuses an existing file and makes the folder. It then
 * creates all wanted tables followed by their indexes in one transaction. On any failure after the
 * file is opened it deletes the file and its -wal, -shm and -journal companions, then rethrows.
 */
#include "database/Schema.h"
#include "platform/data/Database.h"
#include "tools/Access.h"
#include "tools/DbAdmin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace dbadmin {

namespace {

// Gives the lower-case lookup key, so ("Eco", "Peso") becomes "eco.peso".
QString columnKey(const QString& table, const QString& column) {
    return (table + QLatin1Char('.') + column).toLower();
}

// Lower-cases keys and rejects names that match nothing, so a misspelt test
// option fails loudly instead of creating the full schema.
QHash<QString, QString> normalisedTypes(const CreateOptions& options) {
    // If two keys differ only in case, the later insert replaces the earlier one.
    QHash<QString, QString> types;
    for (auto it = options.columnTypes.begin(); it != options.columnTypes.end(); ++it)
        types.insert(it.key().toLower(), it.value());
    return types;
}

// Runs before any file is touched, so a bad name leaves the folder as it was. Skipped tables are
// checked against TableNames, while skipped columns and columnTypes keys are checked against every
// declared table.column key.
void checkOptionNames(const CreateOptions& options) {
    QStringList tables = TableNames();
    QStringList columns;
    for (const QString& table : tables)
        for (const ColumnDef& column : TableColumns(table))
            columns << columnKey(table, column.name);
    for (const QString& table : options.skipTables)
        if (!tables.contains(table.toLower()))
            throw std::invalid_argument(
                QStringLiteral("unknown table to skip: %1").arg(table).toStdString());
    QStringList named = options.skipColumns;
    named << options.columnTypes.keys();
    for (const QString& column : named)
        if (!columns.contains(column.toLower()))
            throw std::invalid_argument(
                QStringLiteral("unknown column \"%1\" (expected table.column)")
                    .arg(column)
                    .toStdString());
}

QStringList lowered(const QStringList& names) {
    QStringList result;
    for (const QString& name : names)
        result << name.toLower();
    return result;
}

// An index is left out when any of its columns is skipped, since creating it on a missing column
// would fail the transaction.
bool indexWanted(const QString& table, const IndexDecl& index, const CreateOptions& options) {
    QStringList skippedColumns = lowered(options.skipColumns);
    for (const QString& column : index.columns)
        if (skippedColumns.contains(columnKey(table, column)))
            return false;
    return true;
}

// A type override replaces the declared type. For example, columnTypes {"ECO.Peso": "TEXT"} gives
// the key "eco.peso", so Peso is created as TEXT. Skipped columns are left out entirely.
QString createStatement(const QString& table, const CreateOptions& options) {
    QHash<QString, QString> types = normalisedTypes(options);
    QStringList skipped = lowered(options.skipColumns);
    QStringList definitions;
    for (const ColumnDef& column : TableColumns(table, options.withTecnico)) {
        QString key = columnKey(table, column.name);
        if (skipped.contains(key))
            continue;
        definitions << QuoteIdentifier(column.name) + QLatin1Char(' ') +
                           types.value(key, column.type);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(table, definitions.join(QStringLiteral(", ")));
}

void removeDatabaseFiles(const QString& file) {
    // A missing companion file only makes remove return false, which is ignored.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

QString DatabaseFile(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName));
}

QStringList TableNames() {
    QStringList names;
    for (const TableDecl& table : ExamDatabaseTables())
        names << QString::fromLatin1(table.sqlName);
    return names;
}

// Columns flagged cfAddedAtStart are listed only when withTecnico is true.
QList<ColumnDef> TableColumns(const QString& table, bool withTecnico) {
    QList<ColumnDef> columns;
    for (const ColumnDecl& column : ExamDatabaseTable(table).columns)
        if (withTecnico || !(column.flags & cfAddedAtStart))
            columns.append({QString::fromLatin1(column.name), column.SqlType()});
    return columns;
}

void CreateDatabase(const QString& folder, const CreateOptions& options) {
    checkOptionNames(options);
    QString file = DatabaseFile(folder);
    if (QFileInfo::exists(file))
        throw std::runtime_error(
            QStringLiteral("a database already exists in %1 (%2); nothing was changed")
                .arg(folder, file)
                .toStdString());
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            QStringLiteral("cannot create the folder %1").arg(folder).toStdString());

    QStringList skipped = lowered(options.skipTables);
    // Only the steps after the exists check sit inside the try, so the catch never deletes a
    // database that was already there.
    try {
        std::unique_ptr<Connection> db = OpenDatabase(file, Connection::Mode::CreateNew);
        // Tables are created in a pass before the indexes, so every index finds its table already
        // in place.
        InTransaction(*db, [&] {
            const QList<TableDecl>& tables = ExamDatabaseTables();
            for (const TableDecl& table : tables)
                if (!skipped.contains(QLatin1String(table.sqlName)))
                    db->Exec(createStatement(QLatin1String(table.sqlName), options));
            for (const TableDecl& table : tables) {
                if (skipped.contains(QLatin1String(table.sqlName)))
                    continue;
                for (const IndexDecl& index : table.indexes)
                    if (indexWanted(QLatin1String(table.sqlName), index, options))
                        db->Exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                     .arg(QLatin1String(index.name), QLatin1String(table.sqlName),
                                          QLatin1String(index.definition)));
            }
        });
    } catch (...) {
        // A half-made file would block the next attempt with "already exists".
        removeDatabaseFiles(file);
        throw;
    }
}

} // namespace dbadmin

#pragma once

// The database engine's admin tool: creates the system's database in an alias
// folder, registers aliases, and fills a database with demo or generated rows.
// Every function reports failure with std::runtime_error (UTF-8 message).

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace dbadmin {

// The file that holds the database inside an alias folder.
QString DatabaseFile(const QString& folder);

struct ColumnDef {
    QString name;
    QString type; // declared SQL type, e.g. "VARCHAR(50)", "INTEGER PRIMARY KEY AUTOINCREMENT"
};
inline bool operator==(const ColumnDef& a, const ColumnDef& b) {
    return a.name == b.name && a.type == b.type;
}
inline bool operator!=(const ColumnDef& a, const ColumnDef& b) {
    return !(a == b);
}

// The system's tables (lower-case SQL names) in creation order.
QStringList TableNames();
// The columns of one table in order; throws std::invalid_argument for an unknown table.
QList<ColumnDef> TableColumns(const QString& table, bool withTecnico = true);

struct CreateOptions {
    bool withTecnico = true;
    QStringList skipTables;  // table names, any case
    QStringList skipColumns; // "table.column", any case
    QHash<QString, QString>
        columnTypes; // "table.column" (any case) -> declared type to use instead
};

// Creates folder (if missing) and folder/database.sqlite with every table and
// index. Fails if the database file already exists.
void CreateDatabase(const QString& folder, const CreateOptions& options = {});

// Adds or replaces the section [alias] (name matched without case) with the
// single line PATH=<absolute folder> in UTF-8, keeping every other line of the
// file. Folders the engine's reader cannot give back unchanged (line breaks,
// surrounding blanks or quotes) are refused.
void RegisterAlias(const QString& configFile, const QString& alias, const QString& folder);

// Gives the folder the alias names, read as the program reads it; false when
// the file or the alias in it is missing.
bool FindAlias(const QString& configFile, const QString& alias, QString* folder);

// DBENGINE_CONFIG when set, else $XDG_CONFIG_HOME/dbengine/aliases.ini, else
// ~/.config/dbengine/aliases.ini (the engine's own rule).
QString DefaultConfigFile();

// Demo rows (doctors, conventions, exam types, phrases, conclusions, patients
// and exams), dated relative to the program clock's today. Needs a database
// without doctors and patients.
void FillDemo(const QString& folder);

struct GenerateOptions {
    int patients = 0;
    int examsPerPatient = 0;
    quint32 seed = 1;
    QDate today; // invalid: the program clock's today
};

// Adds generated patients with their exams in one transaction; the same seed
// and today give the same rows. Adds the demo doctors and exam types first
// when those tables are empty.
void Generate(const QString& folder, const GenerateOptions& options);

// The command-line program: returns the exit code (0, or 1 on any error).
int RunCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace dbadmin

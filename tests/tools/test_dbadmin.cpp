#include "database/Schema.h"
#include "platform/core/DateTime.h"
#include "platform/data/AliasFile.h"
#include "platform/data/ColumnTypes.h"
#include "support/StoredDatabase.h"
#include "tools/DbAdmin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariant>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>

namespace dbadmin {
// Readable failures for column lists.
void PrintTo(const ColumnDef& c, std::ostream* os) {
    *os << c.name.toStdString() << ' ' << c.type.toStdString();
}
} // namespace dbadmin

using namespace dbadmin;

namespace {

using Row = QList<QVariant>;

// Reads and changes past the tool, through the tests' own access.
class Db {
public:
    // Each Db keeps one connection open for its lifetime, so tests that call the tool on the same
    // file again put it in a block of its own.
    explicit Db(const QString& folder) : stored_(folder) {}

    // No parameters are bound, so callers splice table and column names into the SQL with arg();
    // values come back typed by their storage class.
    QList<Row> rows(const QString& sql) { return stored_.Rows(sql); }
    // First column of the first row, or an invalid QVariant when the query returns no row;
    // QList::value(0) also gives an invalid QVariant for a row with no columns.
    QVariant value(const QString& sql) {
        QList<Row> r = rows(sql);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }
    // The table name goes into the SQL as it stands; an invalid result converts to 0.
    qint64 count(const QString& table) {
        return value(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }
    void exec(const QString& sql) { stored_.Exec(sql); }
    QList<ColumnDef> columns(const QString& table) {
        QList<ColumnDef> result;
        for (const Row& row : rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            result.append({row[1].toString(), row[2].toString()});
        return result;
    }
    // sqlite_master holds at most one table per name, so the count is 0 or 1; the = comparison is
    // exact, so the name must match the case it was created with.
    bool hasTable(const QString& table) {
        return value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                    "name='%1'")
                         .arg(table))
                   .toInt() == 1;
    }
    // A digest of every value of every row, in row order, with its storage class.
    QByteArray checksum(const QString& table) {
        // The type id goes in before the text so that integer 1 and text '1' hash differently, and
        // a separator byte follows each value and another each row, so 'ab','c' and 'a','bc' give
        // different digests. Ordering by rowid makes the digest depend on the order rows were
        // inserted.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const Row& row : rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table))) {
            for (const QVariant& v : row) {
                hash.addData(QByteArray::number(v.typeId()));
                hash.addData(v.toString().toUtf8());
                hash.addData("\x1f");
            }
            hash.addData("\x1e");
        }
        // Hex text, so two digests compare with EXPECT_EQ and print readably on failure.
        return hash.result().toHex();
    }

private:
    StoredDatabase stored_;
};

// Names alone, so a mismatch prints as a plain string list.
QStringList names(const QList<ColumnDef>& columns) {
    QStringList result;
    for (const ColumnDef& c : columns)
        result << c.name;
    return result;
}

// On text that is not an ISO date or timestamp the test is marked failed but 0 is still returned;
// EXPECT is used because gtest's ASSERT macros only work in functions returning void.
TDateTime parseIso(const QVariant& value) {
    TDateTime result = 0;
    EXPECT_TRUE(IsoToDateTime(value.toString(), &result)) << value.toString().toStdString();
    return result;
}

// Anchored patterns: a bare yyyy-MM-dd day, and a timestamp with exactly three fractional digits,
// such as 2025-03-10 15:30:00.000.
const QRegularExpression kIsoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
const QRegularExpression
    kIsoTimestamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"));

// Each test gets a fresh QTemporaryDir, removed with all its contents when the fixture is
// destroyed.
class DbAdminTest : public ::testing::Test {
protected:
    // A temporary folder that could not be made stops the test before any path() is used.
    void SetUp() override { ASSERT_TRUE(temp_.isValid()); }
    // Tests that fix the clock with SetClock, such as DemoTest, get the real clock back here so
    // the next test does not inherit it.
    void TearDown() override { SetClock(nullptr); }

    // Only builds the path inside the temporary folder; nothing is created on disk here.
    QString path(const QString& name) const { return temp_.filePath(name); }

    QTemporaryDir temp_;
};

// ---- schema -----------------------------------------------------------------

// The tables as built, read back through the engine, hold each declared
// column in order, of a type the data layer binds to the declared kind.
TEST_F(DbAdminTest, BuiltTablesMatchTheDeclaredFields) {
    // Both layouts are built and checked in folders of their own, since creating over an existing
    // database fails.
    for (bool withTecnico : {true, false}) {
        SCOPED_TRACE(withTecnico ? "with tecnico" : "without tecnico");
        QString folder = path(withTecnico ? "with" : "without");
        CreateOptions options;
        options.withTecnico = withTecnico;
        CreateDatabase(folder, options);
        Db db(folder);
        for (const TableDecl& table : ExamDatabaseTables()) {
            SCOPED_TRACE(table.sqlName);
            // The columns this build should hold, in declaration order: those flagged
            // cfAddedAtStart only when withTecnico is set.
            QList<const ColumnDecl*> declared;
            for (const ColumnDecl& column : table.columns)
                if (withTecnico || !(column.flags & cfAddedAtStart))
                    declared << &column;
            const QList<Row> built =
                db.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table.sqlName));
            // Equal counts first, so the per-index comparisons below cannot run past either list.
            ASSERT_EQ(built.size(), declared.size());
            for (int i = 0; i < built.size(); ++i) {
                const ColumnDecl& column = *declared[i];
                const QString type = built[i][2].toString();
                // Column 5 of table_info is the primary key position; 1 marks the first key
                // column, which both kind checks take into account.
                const bool rowId = built[i][5].toInt() == 1;
                SCOPED_TRACE(column.name);
                EXPECT_EQ(built[i][1].toString(), QString::fromLatin1(column.name));
                EXPECT_TRUE(KindMatchesColumn(column.kind, type, rowId)) << type.toStdString();
                int size = 0;
                // Memo columns are checked only with KindMatchesColumn; every other kind must also
                // map back to exactly its declared kind, and a string column to its declared size,
                // VARCHAR(50) giving 50.
                if (column.kind != TFieldType::ftMemo) {
                    EXPECT_EQ(KindOfColumn(type, rowId, &size), column.kind);
                    if (column.kind == TFieldType::ftString) {
                        EXPECT_EQ(size, column.size);
                    }
                }
            }
        }
        // eco holds one more column with tecnico than without: 57 against 56.
        EXPECT_EQ(db.rows("PRAGMA table_info(eco)").size(), withTecnico ? 57 : 56);
    }
}

TEST_F(DbAdminTest, PatientsTableHoldsTheTwentyOneSearchColumns) {
    CreateDatabase(path("db"));
    Db db(path("db"));
    QList<ColumnDef> columns = db.columns("bddid");
    EXPECT_EQ(names(columns),
              QStringList({"NF",        "NOME",    "MORADA",  "DNASC",    "NATUR",    "D1CONS",
                           "TELEF",     "PROF",    "ESTADO",  "RECOMEND", "BENIFIC",  "IDADE",
                           "BENIF",     "CPOSTAL", "CIDADE",  "SEXO",     "NCONTRIB", "NCONS",
                           "PERUTENTE", "CENTROS", "NCENTROS"}));
    // Columns whose type is not text, exactly as written; the other fourteen of the twenty-one
    // must be VARCHAR(n) for some n.
    const QHash<QString, QString> fixedTypes = {{"NF", "INTEGER"},        {"NOME", "VARCHAR(50)"},
                                                {"DNASC", "TIMESTAMP"},   {"D1CONS", "DATE"},
                                                {"IDADE", "SMALLINT"},    {"NCONS", "SMALLINT"},
                                                {"PERUTENTE", "SMALLINT"}};
    const QRegularExpression text(QStringLiteral("^VARCHAR\\(\\d+\\)$"));
    for (const ColumnDef& column : columns) {
        SCOPED_TRACE(column.name.toStdString());
        if (fixedTypes.contains(column.name))
            EXPECT_EQ(column.type, fixedTypes.value(column.name));
        else // the search needs the others to be text columns
            EXPECT_TRUE(text.match(column.type).hasMatch()) << column.type.toStdString();
    }
}

TEST_F(DbAdminTest, SmallTablesHaveTheirColumns) {
    CreateDatabase(path("db"));
    Db db(path("db"));
    // Each expected list is compared whole, names and types in order, with PrintTo above making
    // failures readable.
    const struct {
        const char* table;
        QList<ColumnDef> columns;
    } cases[] = {
        {"frase", {{"CodFrase", "INTEGER"}, {"Frase", "VARCHAR(200)"}, {"Outros", "VARCHAR(200)"}}},
        {"medico", {{"CODIGO", "INTEGER"}, {"NOME", "VARCHAR(50)"}, {"ACTIVO", "BOOLEAN"}}},
        {"convencao",
         {{"CODIGO", "INTEGER"},
          {"SIGLA", "VARCHAR(10)"},
          {"ENTIDADE", "VARCHAR(80)"},
          {"ACTIVO", "BOOLEAN"}}},
        {"tipoexame", {{"Id", "INTEGER"}, {"Tipo", "VARCHAR(255)"}, {"Relatorio", "TEXT"}}},
        {"conclusao", {{"Codigo", "INTEGER"}, {"Nome", "VARCHAR(100)"}, {"Descricao", "TEXT"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(db.columns(c.table), c.columns);
    }
}

TEST_F(DbAdminTest, KeyColumnsAreAutoIncrementPrimaryKeys) {
    CreateDatabase(path("db"));
    Db db(path("db"));
    const struct {
        const char* table;
        const char* key;
        const char* otherColumn;
    } cases[] = {{"bddid", "NF", "NOME"},      {"frase", "CodFrase", "Frase"},
                 {"medico", "CODIGO", "NOME"}, {"convencao", "CODIGO", "SIGLA"},
                 {"tipoexame", "Id", "Tipo"},  {"conclusao", "Codigo", "Nome"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        QList<Row> info = db.rows(QStringLiteral("PRAGMA table_info(%1)").arg(c.table));
        ASSERT_FALSE(info.isEmpty());
        // The key must be the first column (cid 0) and marked as primary key in column 5.
        EXPECT_EQ(info[0][1].toString(), c.key);
        EXPECT_EQ(info[0][5].toInt(), 1) << "primary key";
        // AUTOINCREMENT never hands out the number of a deleted last row again.
        QString insert =
            QStringLiteral("INSERT INTO %1 (%2) VALUES ('x')").arg(c.table, c.otherColumn);
        db.exec(insert);
        db.exec(insert);
        // Trace: the two inserts get keys 1 and 2, 2 is deleted, and the next insert must get 3. A
        // rowid key without AUTOINCREMENT takes max plus one and would give 2 again, leaving max
        // at 2.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 2").arg(c.table, c.key));
        db.exec(insert);
        EXPECT_EQ(db.value(QStringLiteral("SELECT max(%1) FROM %2").arg(c.key, c.table)).toInt(),
                  3);
    }
}

TEST_F(DbAdminTest, IndexesOrderPatientsByNameAndExamsByPatientAndDate) {
    CreateDatabase(path("db"));
    Db db(path("db"));
    // index_xinfo rows are (seqno, cid, name, desc, coll, key); only the two key columns, NOME
    // with NOCASE then NF, are checked.
    QList<Row> patientIndex = db.rows("PRAGMA index_xinfo(BDDIDEX_NO)");
    ASSERT_GE(patientIndex.size(), 2);
    EXPECT_EQ(patientIndex[0][2].toString(), "NOME");
    EXPECT_EQ(patientIndex[0][4].toString(), "NOCASE");
    EXPECT_EQ(patientIndex[1][2].toString(), "NF");
    EXPECT_EQ(db.value("SELECT tbl_name FROM sqlite_master WHERE name = 'BDDIDEX_NO'").toString(),
              "bddid");

    // index_info rows are (seqno, cid, name).
    QStringList leadingColumns;
    // index_list rows hold the index name in column 1; value(0).value(2) yields an empty name for
    // an index without columns instead of reading past the list.
    for (const Row& index : db.rows("PRAGMA index_list(eco)"))
        leadingColumns << db.rows(QStringLiteral("PRAGMA index_info(%1)").arg(index[1].toString()))
                              .value(0)
                              .value(2)
                              .toString();
    EXPECT_TRUE(leadingColumns.contains("CodigoPaciente"))
        << leadingColumns.join(',').toStdString();
    EXPECT_TRUE(leadingColumns.contains("DataExame")) << leadingColumns.join(',').toStdString();
}

TEST_F(DbAdminTest, DatabaseUsesTheWriteAheadLog) {
    CreateDatabase(path("db"));
    Db db(path("db"));
    // A WAL journal mode is stored in the file, so this separate connection reads it back as
    // "wal".
    EXPECT_EQ(db.value("PRAGMA journal_mode").toString(), "wal");
}

TEST_F(DbAdminTest, StartUpStatementAddsTecnicoAsTheLastColumn) {
    CreateOptions options;
    options.withTecnico = false;
    CreateDatabase(path("db"), options);
    Db db(path("db"));
    // ALTER TABLE appends the column, so eco matching TableColumns("eco", true) afterwards shows
    // tecnico is the last declared column.
    db.exec("alter table eco add tecnico integer");
    EXPECT_EQ(db.columns("eco"), TableColumns("eco", true));
}

TEST_F(DbAdminTest, SkipOptionsLeaveOutTablesAndColumnsOrChangeTypes) {
    struct Case {
        const char* name;
        CreateOptions options;
        QStringList missingTables;
        QString table;
        QString column;
        QString expectedType; // empty: the column must be missing
    };
    // Names match case-insensitively: TipoExame skips tipoexame and ECO.peso retypes eco.Peso.
    // Columns are named as table.column.
    CreateOptions noConvencao, noTipoExame, noPeso, textPeso, noDataExame;
    noConvencao.skipTables = QStringList{"convencao"};
    noTipoExame.skipTables = QStringList{"TipoExame"};
    noPeso.skipColumns = QStringList{"eco.Peso"};
    textPeso.columnTypes.insert("ECO.peso", "TEXT");
    noDataExame.skipColumns = QStringList{"eco.DataExame"};
    const Case cases[] = {
        {"no convencao", noConvencao, {"convencao"}, "medico", "ACTIVO", "BOOLEAN"},
        {"no tipoexame", noTipoExame, {"tipoexame"}, "eco", "Peso", "SMALLINT"},
        {"no Peso", noPeso, {}, "eco", "Peso", ""},
        {"Peso as text", textPeso, {}, "eco", "Peso", "TEXT"},
        {"no DataExame, so no index on it", noDataExame, {}, "eco", "DataExame", ""},
    };
    // Each case builds in its own numbered folder.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString folder = path(QString::number(n++));
        CreateDatabase(folder, c.options);
        Db db(folder);
        for (const QString& table : TableNames())
            EXPECT_EQ(db.hasTable(table), !c.missingTables.contains(table)) << table.toStdString();
        QString type;
        for (const ColumnDef& column : db.columns(c.table))
            if (column.name == c.column)
                type = column.type;
        EXPECT_EQ(type, c.expectedType);
        // With these options eco has 57 columns; only a case that drops an eco column, with
        // expectedType empty, leaves 56. The DataExame case also needs the index on that column
        // left out, since SQLite cannot index a column that does not exist.
        EXPECT_EQ(db.columns("eco").size(), c.expectedType.isEmpty() && c.table == "eco" ? 56 : 57);
    }
}

// A table that does not exist, a column named without its table and a retyped column with a
// misspelled name each throw invalid_argument, and each throws before the database file is
// written.
TEST_F(DbAdminTest, UnknownNamesInOptionsFailWithoutCreatingAnything) {
    CreateOptions badTable, badColumn, badType;
    badTable.skipTables = QStringList{"pacientes"};
    badColumn.skipColumns = QStringList{"Peso"};
    badType.columnTypes.insert("eco.Pesos", "TEXT");
    int n = 0;
    for (const CreateOptions& options : {badTable, badColumn, badType}) {
        QString folder = path(QString::number(n++));
        EXPECT_THROW(CreateDatabase(folder, options), std::invalid_argument);
        EXPECT_FALSE(QFile::exists(DatabaseFile(folder)));
    }
}

TEST_F(DbAdminTest, CreatingOverAnExistingDatabaseFailsAndKeepsIt) {
    // A nested folder whose name has a space; CreateDatabase creates it and its parent.
    QString folder = path("nested/alias folder");
    CreateDatabase(folder);
    {
        // The block closes this connection before CreateDatabase runs again on the same file.
        Db db(folder);
        db.exec("INSERT INTO medico (NOME, ACTIVO) VALUES ('Dr. X', 1)");
    }
    // The message must name the reason and the full path of the existing file; reaching FAIL means
    // nothing was thrown.
    try {
        CreateDatabase(folder);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains("already exists")) << e.what();
        EXPECT_TRUE(message.contains(DatabaseFile(folder))) << e.what();
    }
    Db db(folder);
    // The row added earlier is still there, so the failed call neither recreated nor emptied the
    // file.
    EXPECT_EQ(db.count("medico"), 1);
}

// ---- alias file ---------------------------------------------------------------

QString readText(const QString& file) {
    // The whole file as UTF-8; a file that cannot be opened fails the test and gives an empty
    // string.
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// Writes the raw bytes, so \r\n line ends reach the file unchanged.
void writeText(const QString& file, const QByteArray& text) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST_F(DbAdminTest, RegisteringAnAliasAddsOrReplacesOnlyItsSection) {
    // A new file holds only the section. A new section is appended after a blank line. A matching
    // section, found whatever its case, is rewritten under the given name with PATH alone. Later
    // duplicates are removed. CRLF input is written back with LF.
    const struct {
        const char* name;
        const char* before; // nullptr: no file yet
        const char* after;
    } cases[] = {
        {"new file", nullptr, "[Orvanda2]\nPATH=/data/new\n"},
        {"added after the others, comments kept", "; engine aliases\n[Other]\nPATH=/data/other\n",
         "; engine aliases\n[Other]\nPATH=/data/other\n\n[Orvanda2]\nPATH=/data/new\n"},
        {"replaced in place, whatever its case, extra keys dropped",
         "[Other]\nPATH=/a\n\n[orvanda2]\nPATH=/old\nDRIVER=PARADOX\n\n[Third]\nPATH=/c\n",
         "[Other]\nPATH=/a\n\n[Orvanda2]\nPATH=/data/new\n\n[Third]\nPATH=/c\n"},
        {"duplicates collapse into one", "[Orvanda2]\nPATH=/1\n[X]\nPATH=/x\n[ORVANDA2]\nPATH=/2\n",
         "[Orvanda2]\nPATH=/data/new\n\n[X]\nPATH=/x\n"},
        {"Windows line ends", "[Other]\r\nPATH=/a\r\n",
         "[Other]\nPATH=/a\n\n[Orvanda2]\nPATH=/data/new\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A config per case, two folders deep; when there is no file yet, RegisterAlias must
        // create the folders too.
        QString config = path(QStringLiteral("cfg%1/dbengine/aliases.ini").arg(n++));
        if (c.before) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(config).absolutePath()));
            writeText(config, c.before);
        }
        // Name and folder are the same in every case, so the result differs only by what the file
        // held before.
        RegisterAlias(config, "Orvanda2", "/data/new");
        EXPECT_EQ(readText(config), QString(c.after));
    }
}

// What the program reads back, through its own reader.
QString engineReadsPath(const QString& config, const QString& alias) {
    QString folder;
    EXPECT_TRUE(ReadAliasFolder(config, alias, &folder)) << alias.toStdString();
    return folder;
}

TEST_F(DbAdminTest, AliasFolderIsStoredAbsoluteAndExactlyAsGiven) {
    const struct {
        QString folder;
        QString expected;
    } cases[] = {
        {path("Relatórios de Ecocardiografia çã"), path("Relatórios de Ecocardiografia çã")},
        {path("a,b;c=d \"e\" \\f"), path("a,b;c=d \"e\" \\f")},
        {"relative/dir", QDir::current().absoluteFilePath("relative/dir")},
    };
    // One config for all three cases; each registration replaces the section written by the one
    // before.
    QString config = path("aliases.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        RegisterAlias(config, "Orvanda2", c.folder);
        // Registered as Orvanda2 and looked up as orvanda2: the lookup ignores case.
        EXPECT_EQ(engineReadsPath(config, "orvanda2"), c.expected);
        QFile raw(config);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        // The value is written unquoted and unescaped, commas, semicolons, quotes and backslashes
        // included; the relative folder is written absolute against the current directory.
        EXPECT_TRUE(raw.readAll().contains(("PATH=" + c.expected + "\n").toUtf8()));
    }
}

TEST_F(DbAdminTest, AHandWrittenAliasIsReadAsTheProgramReadsIt) {
    QString config = path("hand.ini");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Leading spaces, spaces inside the brackets, a lower-case key, spaces around = and a quoted
    // value ending in CRLF; the ; line and the # line are comments.
    file.write("; [Orvanda2]\n  [ orvanda2 ]  \n# PATH=/no\n  path = \"/data/quoted dir\"  \r\n");
    file.close();
    EXPECT_EQ(engineReadsPath(config, "Orvanda2"), "/data/quoted dir");
    // Registering it again keeps the comments and rewrites only its section.
    RegisterAlias(config, "Orvanda2", "/data/new");
    // The ; comment before the section stays; the # line inside the section goes with the
    // rewritten section.
    EXPECT_EQ(readText(config), "; [Orvanda2]\n[Orvanda2]\nPATH=/data/new\n");
    EXPECT_EQ(engineReadsPath(config, "Orvanda2"), "/data/new");
}

TEST_F(DbAdminTest, AliasesTheEngineCannotReadBackAreRefused) {
    const struct {
        const char* alias;
        QString folder;
    } cases[] = {
        {"", "/x"},       {" Orvanda2", "/x"}, {"a]b", "/x"},         {"a\nb", "/x"},
        {"Orvanda2", ""}, {"Orvanda2", "/x "}, {"Orvanda2", "/x\ny"},
    };
    // Empty name, leading space, ']' and a newline in the name; empty folder, trailing space and a
    // newline in the folder. Each throws runtime_error and none of them writes the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " -> " + c.folder.toStdString());
        EXPECT_THROW(RegisterAlias(path("a.ini"), c.alias, c.folder), std::runtime_error);
    }
    EXPECT_FALSE(QFile::exists(path("a.ini")));
}

// Records, per name, whether the variable was set and its value, so a variable set to an empty
// string is told apart from one that was unset.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(QList<QByteArray> names) : names_(std::move(names)) {
        for (const QByteArray& name : names_)
            saved_ << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                       : std::nullopt);
    }
    // saved_ holds one entry per name in names_ order; set ones get their old value back and the
    // others are unset again.
    ~EnvironmentGuard() {
        for (int i = 0; i < names_.size(); ++i) {
            if (saved_[i])
                qputenv(names_[i], *saved_[i]);
            else
                qunsetenv(names_[i]);
        }
    }

private:
    QList<QByteArray> names_;
    QList<std::optional<QByteArray>> saved_;
};

TEST_F(DbAdminTest, DefaultAliasFileFollowsTheEnvironment) {
    EnvironmentGuard guard({"DBENGINE_CONFIG", "XDG_CONFIG_HOME", "HOME"});
    qputenv("HOME", "/home/someone");
    const struct {
        const char* config;
        const char* xdg;
        const char* expected;
    } cases[] = {
        {"/etc/custom.ini", "/xdg", "/etc/custom.ini"},
        {nullptr, "/xdg", "/xdg/dbengine/aliases.ini"},
        {"", "/xdg", "/xdg/dbengine/aliases.ini"},
        {nullptr, nullptr, "/home/someone/.config/dbengine/aliases.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Every case sets or clears both variables, so no case depends on the one before it.
        c.config ? qputenv("DBENGINE_CONFIG", c.config) : qunsetenv("DBENGINE_CONFIG");
        c.xdg ? qputenv("XDG_CONFIG_HOME", c.xdg) : qunsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(DefaultConfigFile(), QString(c.expected));
    }
}

// ---- demo rows ------------------------------------------------------------------

class DemoTest : public DbAdminTest {
protected:
    // The clock is fixed at 2025-03-10 15:30 before the database is created and filled, so the
    // days the demo derives from today are known; the base TearDown clears it.
    void SetUp() override {
        DbAdminTest::SetUp();
        SetClock([] { return EncodeDate(2025, 3, 10) + EncodeTime(15, 30, 0, 0); });
        CreateOptions options;
        options.withTecnico = false; // as the demo script creates it
        CreateDatabase(path("demo"), options);
        FillDemo(path("demo"));
        db_ = std::make_unique<Db>(path("demo"));
    }

    // Made at the end of SetUp, once the demo rows are in; a pointer because Db needs its folder
    // at construction.
    std::unique_ptr<Db> db_;
};

TEST_F(DemoTest, DoctorsConventionsPhrasesAndConclusions) {
    EXPECT_EQ(db_->count("medico"), 3);
    // Exactly one inactive doctor, and ACTIVO holds nothing but 0 and 1.
    EXPECT_EQ(db_->value("SELECT count(*) FROM medico WHERE ACTIVO = 0").toInt(), 1);
    EXPECT_EQ(db_->value("SELECT count(*) FROM medico WHERE ACTIVO NOT IN (0, 1)").toInt(), 0);
    EXPECT_GE(db_->count("convencao"), 2);
    EXPECT_LE(db_->count("convencao"), 3);
    qint64 phrases = db_->count("frase");
    EXPECT_GE(phrases, 8);
    EXPECT_LE(phrases, 10);
    // Every phrase must have both Frase and Outros non-empty.
    EXPECT_EQ(db_->value("SELECT count(*) FROM frase WHERE Outros <> '' AND Frase <> ''").toInt(),
              phrases);
    EXPECT_EQ(db_->count("conclusao"), 3);
    for (const Row& row : db_->rows("SELECT Nome, Descricao FROM conclusao")) {
        EXPECT_FALSE(row[0].toString().isEmpty());
        EXPECT_TRUE(row[1].toString().startsWith("{\\rtf1")) << row[1].toString().toStdString();
    }
}

TEST_F(DemoTest, ExamTypesHavePlainTemplatesAndOneRichTextTemplate) {
    QList<Row> types = db_->rows("SELECT Tipo, Relatorio FROM tipoexame");
    ASSERT_GE(types.size(), 3);
    QStringList typeNames;
    int rich = 0;
    for (const Row& type : types) {
        typeNames << type[0].toString();
        QString text = type[1].toString();
        // The single rich template must use \b for its bold title, \' escapes for accented letters
        // and as many { as }.
        if (text.startsWith("{\\rtf1")) {
            ++rich;
            EXPECT_TRUE(text.contains("\\b ")) << "bold title";
            EXPECT_TRUE(text.contains("\\'e7\\'e3o")) << "Windows-1252 escapes";
            EXPECT_EQ(text.count('{'), text.count('}')) << "balanced groups";
        } else {
            // Plain templates must span several lines and contain accented letters.
            EXPECT_TRUE(text.contains('\n')) << "line breaks";
            EXPECT_TRUE(text.contains(QRegularExpression("[ãçéíóúâêô]"))) << "accents";
        }
    }
    EXPECT_EQ(rich, 1);
    for (const char* name : {"Ecocardiograma Pediátrico", "Ecocardiograma Fetal",
                             "Ecocardiograma Fetal - Morfológico"})
        EXPECT_TRUE(typeNames.contains(QString::fromUtf8(name))) << name;
}

TEST_F(DemoTest, PatientsHaveUpperCaseNamesAndSearchableDetails) {
    QList<Row> patients = db_->rows("SELECT NOME, DNASC, MORADA, TELEF, CIDADE FROM bddid");
    EXPECT_GE(patients.size(), 6);
    EXPECT_LE(patients.size(), 8);
    int withAddress = 0;
    for (const Row& p : patients) {
        QString name = p[0].toString();
        EXPECT_EQ(name, name.toUpper());
        EXPECT_LE(name.size(), 50);
        // Birth dates are full timestamps, not bare days.
        EXPECT_TRUE(kIsoTimestamp.match(p[1].toString()).hasMatch())
            << p[1].toString().toStdString();
        // Counted only when address, telephone and city are all set.
        if (!p[2].isNull() && !p[3].isNull() && !p[4].isNull())
            ++withAddress;
    }
    EXPECT_GE(withAddress, 2);
}

TEST_F(DemoTest, ExamsBelongToPatientsWithConsistentAges) {
    QList<Row> exams =
        db_->rows("SELECT e.CodigoPaciente, e.CodigoExame, e.DataExame, e.Idade, p.DNASC, p.NF "
                  "FROM eco e LEFT JOIN bddid p ON p.NF = e.CodigoPaciente");
    ASSERT_GE(exams.size(), 6);
    std::set<std::pair<qint64, QString>> stamps;
    for (const Row& e : exams) {
        SCOPED_TRACE(e[1].toString().toStdString());
        ASSERT_FALSE(e[5].isNull()) << "exam without its patient";
        EXPECT_TRUE(kIsoTimestamp.match(e[1].toString()).hasMatch());
        EXPECT_TRUE(kIsoDate.match(e[2].toString()).hasMatch());
        // CodigoExame is a timestamp that starts with the exam's day.
        EXPECT_TRUE(e[1].toString().startsWith(e[2].toString())) << "created on the exam day";
        TDateTime birth = parseIso(e[4]);
        TDateTime day = parseIso(e[2]);
        // Age in months: days between birth and exam divided by 30.4375 (365.25 / 12), truncated.
        // A birth on 2024-03-10 and an exam on 2025-03-10 are 365 days apart, 11.99, giving 11.
        EXPECT_EQ(e[3].toInt(), int(std::trunc(std::fabs(day - birth) / 30.4375)));
        // The pair of patient and CodigoExame must be unique; std::set::insert reports a repeat
        // with false in .second.
        EXPECT_TRUE(stamps.insert({e[0].toLongLong(), e[1].toString()}).second) << "duplicate";
    }
}

TEST_F(DemoTest, ExamsCoverTodayOlderDaysAndEveryDoctorCase) {
    // Date() reads the fixed clock from SetUp, so today is 2025-03-10; ISO days compare as text in
    // date order.
    QString today = DateToIso(Date());
    EXPECT_GE(
        db_->value(QString("SELECT count(*) FROM eco WHERE DataExame = '%1'").arg(today)).toInt(),
        2);
    EXPECT_GE(
        db_->value(QString("SELECT count(*) FROM eco WHERE DataExame < '%1'").arg(today)).toInt(),
        2);
    EXPECT_EQ(
        db_->value(QString("SELECT count(*) FROM eco WHERE DataExame > '%1'").arg(today)).toInt(),
        0);
    // One exam with no executor and one by the inactive doctor; every other executor must be a
    // known doctor.
    EXPECT_EQ(db_->value("SELECT count(*) FROM eco WHERE Executor IS NULL").toInt(), 1);
    EXPECT_EQ(db_->value("SELECT count(*) FROM eco e JOIN medico m ON m.CODIGO = e.Executor "
                         "WHERE m.ACTIVO = 0")
                  .toInt(),
              1);
    EXPECT_EQ(db_->value("SELECT count(*) FROM eco WHERE Executor IS NOT NULL AND Executor NOT IN "
                         "(SELECT CODIGO FROM medico)")
                  .toInt(),
              0);
    // ModoD holds a tipoexame Id as text, hence the CAST; a null ModoD counts as a failure here.
    EXPECT_EQ(db_->value("SELECT count(*) FROM eco WHERE ModoD IS NULL OR ModoD NOT IN "
                         "(SELECT CAST(Id AS TEXT) FROM tipoexame)")
                  .toInt(),
              0);
    EXPECT_GE(db_->value("SELECT count(*) FROM eco WHERE Medico <> ''").toInt(), 1);
    // 32767 is the largest 16-bit signed value, the top of the range Peso is checked against.
    EXPECT_GE(db_->value("SELECT count(*) FROM eco WHERE Peso BETWEEN 1000 AND 32767").toInt(), 1);
    EXPECT_GE(db_->value("SELECT count(*) FROM eco WHERE Altura > 0").toInt(), 1);
}

TEST_F(DemoTest, ReportsAreRichTextExceptOneCopiedTemplate) {
    QList<Row> reports = db_->rows("SELECT Eco1 FROM eco");
    int plain = 0;
    for (const Row& r : reports) {
        QString text = r[0].toString();
        ASSERT_FALSE(text.isEmpty());
        if (!text.startsWith("{\\rtf1"))
            ++plain;
        else
            EXPECT_EQ(text.count('{') - text.count("\\{"), text.count('}') - text.count("\\}"));
    }
    EXPECT_EQ(plain, 1);
}

TEST_F(DemoTest, DemoRowsNeedANewDatabase) {
    // FillDemo refuses a database that already holds rows and adds none; a folder without a
    // database throws as well.
    qint64 patients = db_->count("bddid");
    try {
        FillDemo(path("demo"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("already holds")) << e.what();
    }
    EXPECT_EQ(db_->count("bddid"), patients);
    EXPECT_THROW(FillDemo(path("nowhere")), std::runtime_error);
}

// ---- generated rows -------------------------------------------------------------

GenerateOptions generateOptions(int patients, int exams, quint32 seed) {
    GenerateOptions options;
    options.patients = patients;
    options.examsPerPatient = exams;
    options.seed = seed;
    // A fixed today, so generated dates do not depend on the clock.
    options.today = QDate(2025, 3, 10);
    return options;
}

TEST_F(DbAdminTest, GenerationIsDeterministicForASeed) {
    const struct {
        const char* folder;
        quint32 seed;
    } runs[] = {{"a", 42}, {"b", 42}, {"c", 43}};
    QMap<QString, QByteArray> sums;
    for (const auto& run : runs) {
        CreateDatabase(path(run.folder));
        Generate(path(run.folder), generateOptions(300, 4, run.seed));
        Db db(path(run.folder));
        // Keys join folder and table name, "a" and "eco" giving "aeco".
        for (const char* table : {"bddid", "eco", "medico", "tipoexame"})
            sums[QString(run.folder) + table] = db.checksum(table);
    }
    for (const char* table : {"bddid", "eco", "medico", "tipoexame"}) {
        EXPECT_EQ(sums["a" + QString(table)], sums["b" + QString(table)]) << table;
    }
    // With another seed only patients and exams must differ; doctors and exam types are not
    // compared across seeds.
    EXPECT_NE(sums["abddid"], sums["cbddid"]);
    EXPECT_NE(sums["aeco"], sums["ceco"]);
}

TEST_F(DbAdminTest, GenerationAddsTheRequestedRows) {
    const struct {
        const char* name;
        bool demoFirst;
        int patients;
        int exams;
    } cases[] = {{"empty database", false, 250, 3},
                 {"after the demo", true, 120, 5},
                 {"patients only", false, 40, 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString folder = path(QString::number(n++));
        CreateDatabase(folder);
        if (c.demoFirst)
            FillDemo(folder);
        // Counted in a block so the connection is closed before Generate writes.
        qint64 patientsBefore = 0, examsBefore = 0, doctorsBefore = 0, typesBefore = 0;
        {
            Db db(folder);
            patientsBefore = db.count("bddid");
            examsBefore = db.count("eco");
            doctorsBefore = db.count("medico");
            typesBefore = db.count("tipoexame");
        }
        Generate(folder, generateOptions(c.patients, c.exams, 7));
        Db db(folder);
        EXPECT_EQ(db.count("bddid"), patientsBefore + c.patients);
        // Exams grow by patients times exams per patient, 250 × 3 = 750 in the first case; the
        // patients-only case adds none.
        EXPECT_EQ(db.count("eco"), examsBefore + qint64(c.patients) * c.exams);
        // An empty database gets 3 doctors and 4 exam types; after the demo none are added. Either
        // way exactly one doctor is inactive.
        EXPECT_EQ(db.count("medico"), c.demoFirst ? doctorsBefore : 3);
        EXPECT_EQ(db.count("tipoexame"), c.demoFirst ? typesBefore : 4);
        EXPECT_EQ(db.value("SELECT count(*) FROM medico WHERE ACTIVO = 0").toInt(), 1);
    }
}

TEST_F(DbAdminTest, GeneratedRowsAreConsistent) {
    CreateDatabase(path("db"));
    GenerateOptions options = generateOptions(400, 5, 3);
    Generate(path("db"), options);
    Db db(path("db"));
    QString today = options.today.toString(Qt::ISODate);

    QSet<QString> distinctNames;
    for (const Row& p : db.rows("SELECT NOME, DNASC, D1CONS, NF FROM bddid")) {
        QString name = p[0].toString();
        distinctNames.insert(name);
        EXPECT_EQ(name, name.toUpper());
        EXPECT_LE(name.size(), 50);
        EXPECT_GE(name.count(' '), 1) << "first name and surname";
        TDateTime birth = parseIso(p[1]);
        // 18.1 years allows patients up to eighteen, with a margin of 0.1 year, about 36 days.
        double years = (FromQDate(options.today) - birth) / 365.25;
        EXPECT_GE(years, 0.0);
        EXPECT_LE(years, 18.1);
        // D1CONS must equal the patient's earliest exam day; every patient here has five exams, so
        // the min is never null.
        EXPECT_EQ(p[2].toString(),
                  db.value(QString("SELECT min(DataExame) FROM eco WHERE CodigoPaciente = %1")
                               .arg(p[3].toLongLong()))
                      .toString());
    }
    // Common names repeat, but most patients are told apart by name.
    EXPECT_GT(distinctNames.size(), 250);
    // Common names repeat, but more than 250 of the 400 must be distinct.
    EXPECT_LT(distinctNames.size(), 400);

    QList<Row> exams =
        db.rows("SELECT e.CodigoPaciente, e.CodigoExame, e.DataExame, e.Idade, p.DNASC, e.Peso, "
                "e.Executor, e.ModoD, e.Eco1 FROM eco e JOIN bddid p ON p.NF = e.CodigoPaciente");
    // 400 patients × 5 exams = 2000, and the inner join keeps only exams whose patient exists.
    ASSERT_EQ(exams.size(), 2000) << "every exam joins its patient";
    std::set<std::pair<qint64, QString>> stamps;
    QSet<QString> days;
    for (const Row& e : exams) {
        QString day = e[2].toString();
        days.insert(day);
        ASSERT_TRUE(kIsoDate.match(day).hasMatch());
        ASSERT_TRUE(kIsoTimestamp.match(e[1].toString()).hasMatch());
        EXPECT_TRUE(e[1].toString().startsWith(day));
        EXPECT_LE(day, today);
        // left(10) takes the day part of the birth timestamp, so it compares with a yyyy-MM-dd
        // day.
        EXPECT_GE(day, e[4].toString().left(10)) << "not before birth";
        EXPECT_EQ(e[3].toInt(),
                  int(std::trunc(std::fabs(parseIso(e[2]) - parseIso(e[4])) / 30.4375)));
        // Peso may be null; when set it must fit a SMALLINT.
        if (!e[5].isNull()) {
            EXPECT_LE(e[5].toInt(), 32767);
        }
        EXPECT_TRUE(e[8].toString().startsWith("{\\rtf1"));
        EXPECT_TRUE(stamps.insert({e[0].toLongLong(), e[1].toString()}).second) << "duplicate";
    }
    EXPECT_GT(days.size(), 300) << "exams spread over many days";
    EXPECT_EQ(db.value("SELECT count(*) FROM eco WHERE Executor IS NOT NULL AND Executor NOT IN "
                       "(SELECT CODIGO FROM medico)")
                  .toInt(),
              0);
    // A null ModoD is not counted here: NOT IN with a null left side gives null, so such rows drop
    // out.
    EXPECT_EQ(db.value("SELECT count(*) FROM eco WHERE ModoD NOT IN "
                       "(SELECT CAST(Id AS TEXT) FROM tipoexame)")
                  .toInt(),
              0);
    // count(DISTINCT) skips nulls, so all three doctors must appear as executors.
    EXPECT_EQ(db.value("SELECT count(DISTINCT Executor) FROM eco").toInt(), 3);
    EXPECT_EQ(db.value("PRAGMA journal_mode").toString(), "wal");
}

TEST_F(DbAdminTest, GenerationRefusesBadInput) {
    // A folder without a database and a negative patient count fail with different exception
    // types.
    EXPECT_THROW(Generate(path("missing"), generateOptions(1, 1, 1)), std::runtime_error);
    CreateDatabase(path("db"));
    EXPECT_THROW(Generate(path("db"), generateOptions(-1, 1, 1)), std::invalid_argument);
    CreateOptions noTypes;
    noTypes.skipTables = QStringList{"tipoexame"};
    // Without the tipoexame table there is nothing to give exams a type, and Generate throws.
    CreateDatabase(path("no types"), noTypes);
    EXPECT_THROW(Generate(path("no types"), generateOptions(1, 1, 1)), std::runtime_error);
}

// ---- command line ---------------------------------------------------------------

struct CommandResult {
    // Exit code and everything written to each stream.
    int code;
    QString out, err;
};

// Puts the program name in front as argument zero and captures both streams in strings, so
// RunCommandLine runs in the test's own process.
CommandResult runCommand(QStringList arguments) {
    arguments.prepend("ulmaro-dbadmin");
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    int code = RunCommandLine(arguments, outStream, errStream);
    return {code, out, err};
}

TEST_F(DbAdminTest, CommandLineRunsTheFourCommands) {
    QString folder = path("demo");
    QString config = path("config/aliases.ini");
    const QList<QStringList> commands = {
        {"create", "--folder", folder, "--without-tecnico"},
        {"demo", "--folder", folder},
        {"generate", "--folder", folder, "--patients", "20", "--exams", "2", "--seed", "9"},
        {"alias", "--config", config, "--name", "Orvanda2", "--folder", folder},
    };
    // Run in order, since demo, generate and alias all use the folder the first command creates;
    // each must exit 0 with nothing on the error stream.
    for (const QStringList& command : commands) {
        CommandResult result = runCommand(command);
        EXPECT_EQ(result.code, 0) << command.join(' ').toStdString() << ": "
                                  << result.err.toStdString();
        EXPECT_TRUE(result.err.isEmpty());
    }
    Db db(folder);
    // Created with --without-tecnico, so eco has 56 columns.
    EXPECT_EQ(db.columns("eco").size(), 56);
    // The demo's exams belong to patients numbered up to 8; the rest must be exactly the 20 × 2 =
    // 40 generated ones.
    EXPECT_EQ(db.count("eco"),
              db.value("SELECT count(*) FROM eco WHERE CodigoPaciente <= 8").toInt() + 40);
    EXPECT_EQ(readText(config), "[Orvanda2]\nPATH=" + folder + "\n");

    CommandResult check =
        runCommand({"alias", "--config", config, "--name", "ORVANDA2", "--check"});
    EXPECT_EQ(check.code, 0) << check.err.toStdString();
    EXPECT_EQ(check.out, folder + "\n");
    CommandResult missing = runCommand({"alias", "--config", config, "--name", "Other", "--check"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("the alias Other is not defined"))
        << missing.err.toStdString();
}

TEST_F(DbAdminTest, CommandLineAliasUsesTheDefaultFile) {
    EnvironmentGuard guard({"DBENGINE_CONFIG"});
    QString config = path("default.ini");
    // The alias command has no --config, so it writes the file DefaultConfigFile picks from
    // DBENGINE_CONFIG.
    qputenv("DBENGINE_CONFIG", config.toUtf8());
    CommandResult result = runCommand({"alias", "--name", "Orvanda2", "--folder", "/data/x"});
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_EQ(readText(config), "[Orvanda2]\nPATH=/data/x\n");
}

TEST_F(DbAdminTest, CommandLineErrorsExitWithOneAndSayWhy) {
    QString existing = path("existing");
    CreateDatabase(existing);
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{}, "usage: ulmaro-dbadmin"},
        {{"frob"}, "unknown command \"frob\""},
        {{"create"}, "create needs --folder"},
        {{"create", "--folder"}, "--folder needs a value"},
        {{"create", "--folder", path("x"), "--bogus"}, "unknown option \"--bogus\""},
        {{"create", "--folder", existing}, "already exists"},
        {{"demo", "--folder", path("nowhere")}, "no database"},
        {{"generate", "--folder", existing, "--patients", "10"}, "generate needs --exams"},
        {{"generate", "--folder", existing, "--patients", "ten", "--exams", "1"},
         "--patients must be a whole number"},
        {{"generate", "--folder", existing, "--patients", "1", "--exams", "1", "--seed", "-3"},
         "--seed must be a whole number"},
        {{"alias", "--name", "a]b", "--folder", "/x", "--config", path("a.ini")},
         "invalid alias name"},
    };
    // Each failure exits 1, says why on the error stream and writes nothing to the output stream.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CommandResult result = runCommand(c.arguments);
        EXPECT_EQ(result.code, 1);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
    // --help is not an error: it exits 0 and prints the usage on the output stream.
    CommandResult help = runCommand({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains("generate --folder DIR --patients N --exams M [--seed S]"));
}

} // namespace

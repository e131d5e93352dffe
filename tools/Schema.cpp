#include "platform/data/ColumnTypes.h"
#include "tools/DbAdmin.h"
#include "tools/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace dbadmin {

namespace {

// The engine's own column types, as the program creates a table it lacks.
const QString kAutoInc = ColumnTypeOf(TFieldType::ftAutoInc);
const QString kMemo = ColumnTypeOf(TFieldType::ftMemo);
const QString kFloat = ColumnTypeOf(TFieldType::ftFloat);
const QString kSmallint = ColumnTypeOf(TFieldType::ftSmallint);
const QString kInteger = ColumnTypeOf(TFieldType::ftInteger);
const QString kLogical = ColumnTypeOf(TFieldType::ftBoolean);
const QString kDate = ColumnTypeOf(TFieldType::ftDate);
const QString kDateTime = ColumnTypeOf(TFieldType::ftDateTime);

QString text(int width) {
    return ColumnTypeOf(TFieldType::ftString, width);
}

QList<ColumnDef> patientColumns() {
    // Only NF, NOME and DNASC are bound by the program; the others serve the
    // advanced search, whose statement selects all 21 in this order.
    return {{"NF", kAutoInc},         {"NOME", text(50)},     {"MORADA", text(80)},
            {"DNASC", kDateTime},     {"NATUR", text(40)},    {"D1CONS", kDate},
            {"TELEF", text(20)},      {"PROF", text(40)},     {"ESTADO", text(20)},
            {"RECOMEND", text(60)},   {"BENIFIC", text(40)},  {"IDADE", kSmallint},
            {"BENIF", text(20)},      {"CPOSTAL", text(10)},  {"CIDADE", text(40)},
            {"SEXO", text(1)},        {"NCONTRIB", text(12)}, {"NCONS", kSmallint},
            {"PERUTENTE", kSmallint}, {"CENTROS", text(60)},  {"NCENTROS", text(20)}};
}

QList<ColumnDef> examColumns(bool withTecnico) {
    QList<ColumnDef> columns = {{"CodigoPaciente", kFloat},
                                {"CodigoExame", kDateTime},
                                {"Medico", text(60)},
                                {"Idade", kSmallint},
                                {"Peso", kSmallint},
                                {"Altura", kSmallint},
                                {"DataExame", kDate},
                                {"Vd", kFloat},
                                {"Ved", kFloat},
                                {"Ves", kFloat},
                                {"Fenc", kFloat},
                                {"Fe", kFloat},
                                {"Pp", kFloat},
                                {"Siv", kFloat},
                                {"Ae", kFloat},
                                {"Ao", kFloat},
                                {"Gradveaomax", kFloat},
                                {"Gradveaomin", kFloat},
                                {"Areavm", kFloat},
                                {"Vptac", kFloat},
                                {"Vptactevd", kFloat},
                                {"ModoD", text(50)},
                                {"Qte", text(8)},
                                {"InfoCl", text(50)},
                                {"VMGradMx", kFloat},
                                {"VMGradMd", kFloat},
                                {"Executor", kFloat},
                                {"OrdSeg", kLogical},
                                {"OrdSeg1", kMemo},
                                {"Dcc", kLogical},
                                {"Dccae", kLogical},
                                {"Dccad", kLogical},
                                {"Dccvd", kLogical},
                                {"Dccve", kLogical},
                                {"Vcn", kLogical},
                                {"Vceem", kLogical},
                                {"Vceea", kLogical},
                                {"Vceep", kLogical},
                                {"Vceet", kLogical},
                                {"Vcmm", kLogical},
                                {"Vcma", kLogical},
                                {"Vcmp", kLogical},
                                {"VcmT", kLogical},
                                {"Vc1", kMemo},
                                {"Cvn", kLogical},
                                {"Cvd", kLogical},
                                {"Cvm", kLogical},
                                {"Cvc", kLogical},
                                {"Asd", kLogical},
                                {"Pn", kLogical},
                                {"Pdp", kLogical},
                                {"Pdm", kLogical},
                                {"Pdg", kLogical},
                                {"Econ", kLogical},
                                {"Ecoa", kLogical},
                                {"Eco1", kMemo}};
    // The program adds this column itself at start-up when it is missing.
    if (withTecnico)
        columns.append({"tecnico", kInteger});
    return columns;
}

struct IndexDef {
    QString table;
    QString name;
    QStringList columns;
    QString definition;
};

const QList<IndexDef>& indexes() {
    static const QList<IndexDef> list = {
        {"bddid", "BDDIDEX_NO", {"NOME", "NF"}, "NOME COLLATE NOCASE, NF"},
        {"eco", "ECO_CODIGOPACIENTE", {"CodigoPaciente"}, "CodigoPaciente"},
        {"eco", "ECO_DATAEXAME", {"DataExame"}, "DataExame"},
    };
    return list;
}

QString quoted(const QString& identifier) {
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

QString columnKey(const QString& table, const QString& column) {
    return (table + QLatin1Char('.') + column).toLower();
}

// Lower-cases keys and rejects names that match nothing, so a misspelt test
// option fails loudly instead of creating the full schema.
QHash<QString, QString> normalisedTypes(const CreateOptions& options) {
    QHash<QString, QString> types;
    for (auto it = options.columnTypes.begin(); it != options.columnTypes.end(); ++it)
        types.insert(it.key().toLower(), it.value());
    return types;
}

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

bool indexWanted(const IndexDef& index, const CreateOptions& options) {
    if (lowered(options.skipTables).contains(index.table))
        return false;
    QStringList skippedColumns = lowered(options.skipColumns);
    for (const QString& column : index.columns)
        if (skippedColumns.contains(columnKey(index.table, column)))
            return false;
    return true;
}

QString createStatement(const QString& table, const CreateOptions& options) {
    QHash<QString, QString> types = normalisedTypes(options);
    QStringList skipped = lowered(options.skipColumns);
    QStringList definitions;
    for (const ColumnDef& column : TableColumns(table, options.withTecnico)) {
        QString key = columnKey(table, column.name);
        if (skipped.contains(key))
            continue;
        definitions << quoted(column.name) + QLatin1Char(' ') + types.value(key, column.type);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(table, definitions.join(QStringLiteral(", ")));
}

void removeDatabaseFiles(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

QString DatabaseFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("database.sqlite"));
}

QStringList TableNames() {
    return {"bddid", "eco", "frase", "medico", "convencao", "tipoexame", "conclusao"};
}

QList<ColumnDef> TableColumns(const QString& table, bool withTecnico) {
    QString name = table.toLower();
    if (name == QLatin1String("bddid"))
        return patientColumns();
    if (name == QLatin1String("eco"))
        return examColumns(withTecnico);
    if (name == QLatin1String("frase"))
        return {{"CodFrase", kAutoInc}, {"Frase", text(200)}, {"Outros", text(200)}};
    if (name == QLatin1String("medico"))
        return {{"CODIGO", kAutoInc}, {"NOME", text(50)}, {"ACTIVO", kLogical}};
    if (name == QLatin1String("convencao"))
        return {{"CODIGO", kAutoInc},
                {"SIGLA", text(10)},
                {"ENTIDADE", text(80)},
                {"ACTIVO", kLogical}};
    if (name == QLatin1String("tipoexame"))
        return {{"Id", kAutoInc}, {"Tipo", text(255)}, {"Relatorio", kMemo}};
    if (name == QLatin1String("conclusao"))
        return {{"Codigo", kAutoInc}, {"Nome", text(100)}, {"Descricao", kMemo}};
    throw std::invalid_argument(QStringLiteral("unknown table: %1").arg(table).toStdString());
}

void CreateDatabase(const QString& folder, const CreateOptions& options) {
    checkOptionNames(options);
    QString file = DatabaseFile(folder);
    if (QFileInfo::exists(file))
        throw std::runtime_error(
            QStringLiteral("a database already exists in %1 (%2); nothing was changed")
                .arg(folder, file)
                .toStdString());
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            QStringLiteral("cannot create the folder %1").arg(folder).toStdString());

    QStringList skipped = lowered(options.skipTables);
    try {
        Connection db(file, Connection::Mode::CreateNew);
        inTransaction(db, [&] {
            for (const QString& table : TableNames())
                if (!skipped.contains(table))
                    db.exec(createStatement(table, options));
            for (const IndexDef& index : indexes())
                if (indexWanted(index, options))
                    db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                .arg(index.name, index.table, index.definition));
        });
    } catch (...) {
        // A half-made file would block the next attempt with "already exists".
        removeDatabaseFiles(file);
        throw;
    }
}

} // namespace dbadmin

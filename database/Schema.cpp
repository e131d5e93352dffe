/*
 * Holds the one description of the exam database: seven tables in creation order, each with its
 * SQL name, the file name the program's tables use, its columns and its indexes. makeTables builds
 * the list. ExamDatabaseTables builds it on the first call and hands out that same list
 * afterwards, and ExamDatabaseTable picks one entry from it by SQL name. Each column row gives, in
 * order, the name, kind, size, flags, display label and display format. Size is 0 for kinds that
 * take no width, and the label or format is null where none applies.
 */
#include "database/Schema.h"

#include "platform/data/ColumnTypes.h"

#include <stdexcept>

namespace {

// Short names for the field kinds keep each column row below on one line.
constexpr auto ftString = TFieldType::ftString;
constexpr auto ftSmallint = TFieldType::ftSmallint;
constexpr auto ftInteger = TFieldType::ftInteger;
constexpr auto ftFloat = TFieldType::ftFloat;
constexpr auto ftBoolean = TFieldType::ftBoolean;
constexpr auto ftDate = TFieldType::ftDate;
constexpr auto ftDateTime = TFieldType::ftDateTime;
constexpr auto ftAutoInc = TFieldType::ftAutoInc;
constexpr auto ftMemo = TFieldType::ftMemo;

// Every memo column is declared with this size: OrdSeg1, Vc1 and Eco1 in eco, Relatorio in
// tipoexame and Descricao in conclusao, so changing it changes all five together.
constexpr int kMemoSize = 240;

// Flags as used here: cfRequired only on eco's CodigoPaciente and CodigoExame, cfReadOnly on the
// autoincrement keys of medico, convencao, tipoexame and conclusao, cfNoField on the 18 bddid
// columns other than NF, NOME and DNASC, and cfAddedAtStart only on eco's last column, tecnico.
// The autoincrement keys of bddid and frase carry no flag.
QList<TableDecl> makeTables() {
    // Only bddid and eco carry indexes. bddid's sorts by name without regard to case, then by NF,
    // so patients with the same name keep a fixed order. eco's two indexes each cover one column,
    // the patient code and the exam date. An index's column list names bare columns, while its
    // definition is the text placed in the CREATE INDEX statement, which is where the collation
    // appears. eco's CodigoPaciente is a float that holds a patient's NF, since the exams list
    // joins on nf = eco.codigopaciente.
    return {
        {"bddid",
         "Bddid.DB",
         {
             // Only NF, NOME and DNASC are bound by the program; the others
             // serve the advanced search, whose statement selects all 21 in
             // this order.
             {"NF", ftAutoInc, 0, cfNone, nullptr, nullptr},
             {"NOME", ftString, 50, cfNone, nullptr, nullptr},
             {"MORADA", ftString, 80, cfNoField, nullptr, nullptr},
             {"DNASC", ftDateTime, 0, cfNone, nullptr, nullptr},
             {"NATUR", ftString, 40, cfNoField, nullptr, nullptr},
             {"D1CONS", ftDate, 0, cfNoField, nullptr, nullptr},
             {"TELEF", ftString, 20, cfNoField, nullptr, nullptr},
             {"PROF", ftString, 40, cfNoField, nullptr, nullptr},
             {"ESTADO", ftString, 20, cfNoField, nullptr, nullptr},
             {"RECOMEND", ftString, 60, cfNoField, nullptr, nullptr},
             {"BENIFIC", ftString, 40, cfNoField, nullptr, nullptr},
             {"IDADE", ftSmallint, 0, cfNoField, nullptr, nullptr},
             {"BENIF", ftString, 20, cfNoField, nullptr, nullptr},
             {"CPOSTAL", ftString, 10, cfNoField, nullptr, nullptr},
             {"CIDADE", ftString, 40, cfNoField, nullptr, nullptr},
             {"SEXO", ftString, 1, cfNoField, nullptr, nullptr},
             {"NCONTRIB", ftString, 12, cfNoField, nullptr, nullptr},
             {"NCONS", ftSmallint, 0, cfNoField, nullptr, nullptr},
             {"PERUTENTE", ftSmallint, 0, cfNoField, nullptr, nullptr},
             {"CENTROS", ftString, 60, cfNoField, nullptr, nullptr},
             {"NCENTROS", ftString, 20, cfNoField, nullptr, nullptr},
         },
         {{"BDDIDEX_NO", {"NOME", "NF"}, "NOME COLLATE NOCASE, NF"}}},
        {"eco",
         "eco.DB",
         {
             {"CodigoPaciente", ftFloat, 0, cfRequired, nullptr, nullptr},
             {"CodigoExame", ftDateTime, 0, cfRequired, nullptr, nullptr},
             {"Medico", ftString, 60, cfNone, nullptr, nullptr},
             {"Idade", ftSmallint, 0, cfNone, nullptr, nullptr},
             {"Peso", ftSmallint, 0, cfNone, nullptr, "###,###"},
             {"Altura", ftSmallint, 0, cfNone, nullptr, "###,###"},
             {"DataExame", ftDate, 0, cfNone, nullptr, nullptr},
             {"Vd", ftFloat, 0, cfNone, "Ventrículo Direito", nullptr},
             {"Ved", ftFloat, 0, cfNone, "Diástole", nullptr},
             {"Ves", ftFloat, 0, cfNone, "Sístole", nullptr},
             {"Fenc", ftFloat, 0, cfNone, "Fracção de Encurtamento", nullptr},
             {"Fe", ftFloat, 0, cfNone, "Fracção de Ejecção", nullptr},
             {"Pp", ftFloat, 0, cfNone, "Espess. Parede Post.", nullptr},
             {"Siv", ftFloat, 0, cfNone, "Septo Interv.", nullptr},
             {"Ae", ftFloat, 0, cfNone, nullptr, nullptr},
             {"Ao", ftFloat, 0, cfNone, "Aorta", nullptr},
             {"Gradveaomax", ftFloat, 0, cfNone, "máximo", nullptr},
             {"Gradveaomin", ftFloat, 0, cfNone, "médio", nullptr},
             {"Areavm", ftFloat, 0, cfNone, "Área", nullptr},
             {"Vptac", ftFloat, 0, cfNone, "Tac", nullptr},
             {"Vptactevd", ftFloat, 0, cfNone, "Tac / TEVD", nullptr},
             {"ModoD", ftString, 50, cfNone, "Doppler", nullptr},
             {"Qte", ftString, 8, cfNone, "Qualidade Técnica do Exame", nullptr},
             {"InfoCl", ftString, 50, cfNone, "Info. Clínica", nullptr},
             {"VMGradMx", ftFloat, 0, cfNone, "Válv.Mitral Grad. máx.", nullptr},
             {"VMGradMd", ftFloat, 0, cfNone, "Válv.Mitral Grad. méd", nullptr},
             {"Executor", ftFloat, 0, cfNone, nullptr, nullptr},
             {"OrdSeg", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"OrdSeg1", ftMemo, kMemoSize, cfNone, nullptr, nullptr},
             {"Dcc", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Dccae", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Dccad", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Dccvd", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Dccve", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Vcn", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Vceem", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Vceea", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Vceep", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Vceet", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Vcmm", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Vcma", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Vcmp", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"VcmT", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Vc1", ftMemo, kMemoSize, cfNone, nullptr, nullptr},
             {"Cvn", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Cvd", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Cvm", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Cvc", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Asd", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Pn", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Pdp", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Pdm", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Pdg", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Econ", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Ecoa", ftBoolean, 0, cfNone, nullptr, nullptr},
             {"Eco1", ftMemo, kMemoSize, cfNone, nullptr, nullptr},
             {"tecnico", ftInteger, 0, cfAddedAtStart, nullptr, nullptr},
         },
         {{"ECO_CODIGOPACIENTE", {"CodigoPaciente"}, "CodigoPaciente"},
          {"ECO_DATAEXAME", {"DataExame"}, "DataExame"}}},
        {"frase",
         "Frase.db",
         {
             {"CodFrase", ftAutoInc, 0, cfNone, nullptr, nullptr},
             {"Frase", ftString, 200, cfNone, nullptr, nullptr},
             {"Outros", ftString, 200, cfNone, nullptr, nullptr},
         },
         {}},
        {"medico",
         "Medico.DB",
         {
             {"CODIGO", ftAutoInc, 0, cfReadOnly, nullptr, nullptr},
             {"NOME", ftString, 50, cfNone, nullptr, nullptr},
             {"ACTIVO", ftBoolean, 0, cfNone, nullptr, nullptr},
         },
         {}},
        {"convencao",
         "convencao.DB",
         {
             {"CODIGO", ftAutoInc, 0, cfReadOnly, nullptr, nullptr},
             {"SIGLA", ftString, 10, cfNone, nullptr, nullptr},
             {"ENTIDADE", ftString, 80, cfNone, nullptr, nullptr},
             {"ACTIVO", ftBoolean, 0, cfNone, nullptr, nullptr},
         },
         {}},
        {"tipoexame",
         "TipoExame.db",
         {
             {"Id", ftAutoInc, 0, cfReadOnly, nullptr, nullptr},
             {"Tipo", ftString, 255, cfNone, "Tipo de Exame", nullptr},
             {"Relatorio", ftMemo, kMemoSize, cfNone, "Relatório", nullptr},
         },
         {}},
        {"conclusao",
         "Conclusao.db",
         {
             {"Codigo", ftAutoInc, 0, cfReadOnly, nullptr, nullptr},
             {"Nome", ftString, 100, cfNone, nullptr, nullptr},
             {"Descricao", ftMemo, kMemoSize, cfNone, nullptr, nullptr},
         },
         {}},
    };
}

} // namespace

// Delegates to ColumnTypeOf with the column's kind and size, so a text's width or a memo's size is
// passed on as declared.
QString ColumnDecl::SqlType() const {
    return ColumnTypeOf(kind, size);
}

const QList<TableDecl>& ExamDatabaseTables() {
    // A function-local static, so the list is built once, on the first call, and by the language's
    // rules concurrent first calls also build it only once. The returned reference, and the ones
    // ExamDatabaseTable returns into this list, stay valid for the rest of the program.
    static const QList<TableDecl> tables = makeTables();
    return tables;
}

// Scans the tables in creation order and matches only sqlName, ignoring case: "ECO" and "Eco" both
// find eco, but the file name "eco.DB" matches nothing and throws.
const TableDecl& ExamDatabaseTable(const QString& sqlName) {
    for (const TableDecl& table : ExamDatabaseTables())
        if (sqlName.compare(QLatin1String(table.sqlName), Qt::CaseInsensitive) == 0)
            return table;
    // The message carries the name as given, for example "unknown table: eco.DB".
    throw std::invalid_argument(QStringLiteral("unknown table: %1").arg(sqlName).toStdString());
}

/*
 * Builds small RTF texts and writes rows into the exam database's patient, exam, doctor and
 * exam-type tables. RtfDocument chains RtfBegin, one RtfParagraph per entry and a closing brace,
 * and RtfEscape makes each text fit for RTF. RowWriter keeps one prepared INSERT per table. The
 * INSERT is built on that table's first row from the column names the row passes, after they are
 * checked against the table's declaration, and later rows reuse it. DemoDoctors and DemoExamTypes
 * supply the fixed doctor names and report templates.
 */
#include "tools/Rows.h"

#include "database/Schema.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dbadmin {

QString RtfEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\n')) {
            // The trailing space ends the control word, so the next letter is not read as part of
            // it: "a\nb" becomes "a\par b".
            out += QLatin1String("\\par ");
        } else if (c == QLatin1Char('\t')) {
            out += QLatin1String("\\tab ");
        } else if (u < 0x80) {
            out += c;
        } else if (u >= 0xA0 && u <= 0xFF) {
            // Windows-1252 agrees with Latin-1 from 0xA0 up.
            out += QStringLiteral("\\'%1").arg(u, 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
        }
    }
    return out;
}

// Opens the document group with a code page 1252 header and a single font f0. The group is left
// open, so the caller must end the text with '}', as RtfDocument does. \fs counts half-points, so
// \fs20 is 10 pt.
QString RtfBegin(const QString& title) {
    QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
        "\\viewkind4\\uc1");
    // The title gets its own centred bold paragraph. \b0 ends the bold, and the \pard that follows
    // resets the body to left alignment.
    if (!title.isEmpty())
        rtf += QStringLiteral("\\pard\\qc\\b\\f0\\fs20 ") + RtfEscape(title) +
               QStringLiteral("\\b0\\par\n");
    return rtf + QStringLiteral("\\pard\\f0\\fs20 ");
}

QString RtfParagraph(const QString& text) {
    // Each entry ends with \par, and its embedded newlines also become \par, so one entry with two
    // lines yields two RTF paragraphs.
    return RtfEscape(text) + QStringLiteral("\\par\n");
}

// An empty list still gives a valid document with only the header, the title if any, and the
// closing brace.
QString RtfDocument(const QString& title, const QStringList& paragraphs) {
    QString rtf = RtfBegin(title);
    for (const QString& paragraph : paragraphs)
        rtf += RtfParagraph(paragraph);
    return rtf + QLatin1Char('}');
}

namespace {

// An empty optional becomes a null QVariant. Floating types are stored as double, and every other
// type is widened to qint64, so int and qint64 fields bind the same way.
template <typename T> QVariant optional(const std::optional<T>& value) {
    if (!value)
        return QVariant();
    if constexpr (std::is_floating_point_v<T>)
        return QVariant(double(*value));
    else
        return QVariant(qint64(*value));
}

// Empty texts are stored as NULL, as the program stores a cleared field.
QVariant text(const QString& value) {
    return TextValue(value.isEmpty() ? QString() : value);
}

} // namespace

RowWriter::RowWriter(Connection& db) : db_(db) {}
RowWriter::~RowWriter() = default;

// The statement is prepared on the first call only, and its column list comes from that call's
// values. Values are bound by position alone, so every later call sharing the same prepared
// pointer must name the same columns in the same order.
void RowWriter::insert(std::unique_ptr<Statement>& prepared, const char* table,
                       const ColumnValues& values) {
    if (!prepared) {
        const TableDecl& declared = ExamDatabaseTable(QString::fromLatin1(table));
        QStringList columns, markers;
        for (const auto& [column, value] : values) {
            const bool known =
                std::any_of(declared.columns.begin(), declared.columns.end(),
                            [&](const ColumnDecl& c) { return column == QLatin1String(c.name); });
            // An unknown column throws logic_error before anything is prepared. The prepared
            // pointer then stays empty, so the next call checks the columns again.
            if (!known)
                throw std::logic_error(QStringLiteral("no column %1 in %2")
                                           .arg(QLatin1String(column), QLatin1String(table))
                                           .toStdString());
            columns << QuoteIdentifier(QLatin1String(column));
            // markers.size() is read before the append, so the markers run ?1, ?2 and so on. For
            // insertDoctor the statement becomes INSERT INTO medico (NOME, ACTIVO) VALUES (?1,
            // ?2), with the names passed through QuoteIdentifier.
            markers << QStringLiteral("?%1").arg(markers.size() + 1);
        }
        prepared = std::make_unique<Statement>(
            db_.Prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(QLatin1String(table), columns.join(QStringLiteral(", ")),
                                 markers.join(QStringLiteral(", ")))));
    }
    // Binding is one-based to match the ?N markers.
    for (int i = 0; i < values.size(); ++i)
        prepared->Bind(i + 1, values[i].second);
    Execute(*prepared);
}

// Returns LastInsertId, read straight after the insert on the same connection. DNASC is always
// written. D1CONS and the optional numbers become NULL when unset, and empty texts become NULL
// through text().
qint64 RowWriter::insertPatient(const PatientRow& row) {
    insert(patient_, "bddid",
           {{"NOME", text(row.nome)},
            {"MORADA", text(row.morada)},
            {"DNASC", TextValue(DateTimeToIso(row.dnasc))},
            {"NATUR", text(row.natur)},
            {"D1CONS", row.d1cons ? TextValue(DateToIso(*row.d1cons)) : QVariant()},
            {"TELEF", text(row.telef)},
            {"PROF", text(row.prof)},
            {"ESTADO", text(row.estado)},
            {"RECOMEND", text(row.recomend)},
            {"BENIFIC", text(row.benific)},
            {"IDADE", optional(row.idade)},
            {"BENIF", text(row.benif)},
            {"CPOSTAL", text(row.cpostal)},
            {"CIDADE", text(row.cidade)},
            {"SEXO", text(row.sexo)},
            {"NCONTRIB", text(row.ncontrib)},
            {"NCONS", optional(row.ncons)},
            {"PERUTENTE", optional(row.perutente)},
            {"CENTROS", text(row.centros)},
            {"NCENTROS", text(row.ncentros)}});
    return db_.LastInsertId();
}

// CodigoPaciente and a present Executor are bound as doubles and Dcc as a bool. Idade is always
// written, while Peso, Altura and the four measures are NULL when unset.
void RowWriter::insertExam(const ExamRow& row) {
    // Only the columns a demo exam fills are named, so the statement works on
    // an exams table with or without the technician column.
    insert(exam_, "eco",
           {{"CodigoPaciente", QVariant(static_cast<double>(row.codigoPaciente))},
            {"CodigoExame", TextValue(DateTimeToIso(row.codigoExame))},
            {"Medico", text(row.medico)},
            {"Idade", QVariant(qint64(row.idade))},
            {"Peso", optional(row.peso)},
            {"Altura", optional(row.altura)},
            {"DataExame", TextValue(DateToIso(row.dataExame))},
            {"ModoD", text(row.modoD)},
            {"Executor", row.executor ? QVariant(static_cast<double>(*row.executor)) : QVariant()},
            {"Qte", text(row.qte)},
            {"InfoCl", text(row.infoCl)},
            {"Fenc", optional(row.fenc)},
            {"Fe", optional(row.fe)},
            {"Ao", optional(row.ao)},
            {"Ae", optional(row.ae)},
            {"Dcc", QVariant(bool(row.dcc))},
            {"Eco1", text(row.eco1)}});
}

qint64 RowWriter::insertDoctor(const QString& nome, bool activo) {
    // The name goes straight to TextValue and skips text()'s empty-to-null step. The new row's id
    // is returned.
    insert(doctor_, "medico", {{"NOME", TextValue(nome)}, {"ACTIVO", QVariant(bool(activo))}});
    return db_.LastInsertId();
}

// Like insertDoctor, both texts skip the empty-to-null step, and the new row's id is returned.
qint64 RowWriter::insertExamType(const QString& tipo, const QString& relatorio) {
    insert(examType_, "tipoexame",
           {{"Tipo", TextValue(tipo)}, {"Relatorio", TextValue(relatorio)}});
    return db_.LastInsertId();
}

QList<DoctorText> DemoDoctors() {
    return {{QStringLiteral("Dra. Helena Vasconcelos Amaral"), true},
            {QStringLiteral("Dr. Ricardo Tavares Meireles"), true},
            {QStringLiteral("Dr. Joaquim Barros Lacerda"), false}};
}

QList<ExamTypeText> DemoExamTypes() {
    // The first three templates are plain text with \n line breaks and ___ blanks to fill in. The
    // last one is stored as RTF text.
    return {
        {QStringLiteral("Ecocardiograma Pediátrico"),
         QStringLiteral("Situs solitus. Levocardia.\n"
                        "Concordância aurículo-ventricular e ventrículo-arterial.\n"
                        "Retorno venoso sistémico e pulmonar normal.\n"
                        "Septos interauricular e interventricular íntegros.\n"
                        "Válvulas aurículo-ventriculares e sigmoideias sem alterações.\n"
                        "Arco aórtico à esquerda, sem coartação.\n"
                        "Boa função sistólica biventricular. Sem derrame pericárdico.\n"
                        "\n"
                        "Conclusão: ecocardiograma sem alterações.")},
        {QStringLiteral("Ecocardiograma Fetal"),
         QStringLiteral("Idade gestacional: ___ semanas.\n"
                        "Frequência cardíaca fetal: ___ bpm, ritmo sinusal.\n"
                        "Situs solitus. Coração ocupando um terço do tórax.\n"
                        "Corte de quatro câmaras normal.\n"
                        "Saídas ventriculares cruzadas, de calibre adequado.\n"
                        "Foramen ovale e canal arterial permeáveis, com fluxos normais.\n"
                        "\n"
                        "Conclusão: sem alterações cardíacas detectáveis nesta idade "
                        "gestacional.")},
        {QStringLiteral("Ecocardiograma Fetal - Morfológico"),
         QStringLiteral("Biometria: DBP ___ mm; PC ___ mm; PA ___ mm; fémur ___ mm.\n"
                        "Coração: posição, dimensões e eixo normais.\n"
                        "Quatro câmaras simétricas; inserção diferencial das válvulas "
                        "aurículo-ventriculares.\n"
                        "Tratos de saída de ambos os ventrículos sem alterações.\n"
                        "Corte dos três vasos e traqueia normal.\n"
                        "\n"
                        "Conclusão: estudo morfológico cardíaco fetal sem alterações.")},
        // The one template kept as rich text, as an old database may hold it.
        {QStringLiteral("Ecocardiograma com Doppler"),
         QStringLiteral(
             R"rtf({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}}
\viewkind4\uc1\pard\qc\b\f0\fs24 ECOCARDIOGRAMA COM DOPPLER\b0\fs20\par
\pard\par
Avalia\'e7\'e3o bidimensional: cavidades card\'edacas de dimens\'f5es normais.\par
Doppler puls\'e1til e cont\'ednuo: fluxos transvalvulares normais.\par
Doppler a cores: sem regurgita\'e7\'f5es significativas.\par
\par
{\b Conclus\'e3o:} fun\'e7\'f5es sist\'f3lica e diast\'f3lica preservadas.\par
})rtf")},
    };
}

} // namespace dbadmin

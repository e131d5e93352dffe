#include "tools/Rows.h"

#include <cmath>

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

QString RtfBegin(const QString& title) {
    QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
        "\\viewkind4\\uc1");
    if (!title.isEmpty())
        rtf += QStringLiteral("\\pard\\qc\\b\\f0\\fs20 ") + RtfEscape(title) +
               QStringLiteral("\\b0\\par\n");
    return rtf + QStringLiteral("\\pard\\f0\\fs20 ");
}

QString RtfParagraph(const QString& text) {
    return RtfEscape(text) + QStringLiteral("\\par\n");
}

QString RtfDocument(const QString& title, const QStringList& paragraphs) {
    QString rtf = RtfBegin(title);
    for (const QString& paragraph : paragraphs)
        rtf += RtfParagraph(paragraph);
    return rtf + QLatin1Char('}');
}

namespace {

template <typename T> void bindOptional(Statement& s, int index, const std::optional<T>& value) {
    if (!value)
        s.Bind(index, QVariant());
    else if constexpr (std::is_floating_point_v<T>)
        s.Bind(index, QVariant(double(*value)));
    else
        s.Bind(index, QVariant(qint64(*value)));
}

// Empty texts are stored as NULL, as the program stores a cleared field.
QString orNull(const QString& text) {
    return text.isEmpty() ? QString() : text;
}

} // namespace

RowWriter::RowWriter(Connection& db) : db_(db) {}
RowWriter::~RowWriter() = default;

qint64 RowWriter::insertPatient(const PatientRow& row) {
    if (!patient_)
        patient_ = std::make_unique<Statement>(db_.Prepare(QStringLiteral(
            "INSERT INTO bddid (NOME, MORADA, DNASC, NATUR, D1CONS, TELEF, PROF, ESTADO, RECOMEND, "
            "BENIFIC, IDADE, BENIF, CPOSTAL, CIDADE, SEXO, NCONTRIB, NCONS, PERUTENTE, CENTROS, "
            "NCENTROS) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
            "?16, ?17, ?18, ?19, ?20)")));
    Statement& s = *patient_;
    s.Bind(1, TextValue(orNull(row.nome)));
    s.Bind(2, TextValue(orNull(row.morada)));
    s.Bind(3, TextValue(DateTimeToIso(row.dnasc)));
    s.Bind(4, TextValue(orNull(row.natur)));
    if (row.d1cons)
        s.Bind(5, TextValue(DateToIso(*row.d1cons)));
    s.Bind(6, TextValue(orNull(row.telef)));
    s.Bind(7, TextValue(orNull(row.prof)));
    s.Bind(8, TextValue(orNull(row.estado)));
    s.Bind(9, TextValue(orNull(row.recomend)));
    s.Bind(10, TextValue(orNull(row.benific)));
    bindOptional(s, 11, row.idade);
    s.Bind(12, TextValue(orNull(row.benif)));
    s.Bind(13, TextValue(orNull(row.cpostal)));
    s.Bind(14, TextValue(orNull(row.cidade)));
    s.Bind(15, TextValue(orNull(row.sexo)));
    s.Bind(16, TextValue(orNull(row.ncontrib)));
    bindOptional(s, 17, row.ncons);
    bindOptional(s, 18, row.perutente);
    s.Bind(19, TextValue(orNull(row.centros)));
    s.Bind(20, TextValue(orNull(row.ncentros)));
    Execute(s);
    return db_.LastInsertId();
}

void RowWriter::insertExam(const ExamRow& row) {
    // Only the columns a demo exam fills are named, so the statement works on
    // an exams table with or without the technician column.
    if (!exam_)
        exam_ = std::make_unique<Statement>(db_.Prepare(QStringLiteral(
            "INSERT INTO eco (CodigoPaciente, CodigoExame, Medico, Idade, Peso, Altura, DataExame, "
            "ModoD, Executor, Qte, InfoCl, Fenc, Fe, Ao, Ae, Dcc, Eco1) VALUES (?1, ?2, ?3, ?4, "
            "?5, "
            "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)")));
    Statement& s = *exam_;
    s.Bind(1, QVariant(static_cast<double>(row.codigoPaciente)));
    s.Bind(2, TextValue(DateTimeToIso(row.codigoExame)));
    s.Bind(3, TextValue(orNull(row.medico)));
    s.Bind(4, QVariant(qint64(row.idade)));
    bindOptional(s, 5, row.peso);
    bindOptional(s, 6, row.altura);
    s.Bind(7, TextValue(DateToIso(row.dataExame)));
    s.Bind(8, TextValue(orNull(row.modoD)));
    if (row.executor)
        s.Bind(9, QVariant(static_cast<double>(*row.executor)));
    s.Bind(10, TextValue(orNull(row.qte)));
    s.Bind(11, TextValue(orNull(row.infoCl)));
    bindOptional(s, 12, row.fenc);
    bindOptional(s, 13, row.fe);
    bindOptional(s, 14, row.ao);
    bindOptional(s, 15, row.ae);
    s.Bind(16, QVariant(bool(row.dcc)));
    s.Bind(17, TextValue(orNull(row.eco1)));
    Execute(s);
}

qint64 RowWriter::insertDoctor(const QString& nome, bool activo) {
    if (!doctor_)
        doctor_ = std::make_unique<Statement>(
            db_.Prepare(QStringLiteral("INSERT INTO medico (NOME, ACTIVO) VALUES (?1, ?2)")));
    doctor_->Bind(1, TextValue(nome));
    doctor_->Bind(2, QVariant(bool(activo)));
    Execute(*doctor_);
    return db_.LastInsertId();
}

qint64 RowWriter::insertExamType(const QString& tipo, const QString& relatorio) {
    if (!examType_)
        examType_ = std::make_unique<Statement>(
            db_.Prepare(QStringLiteral("INSERT INTO tipoexame (Tipo, Relatorio) VALUES (?1, ?2)")));
    examType_->Bind(1, TextValue(tipo));
    examType_->Bind(2, TextValue(relatorio));
    Execute(*examType_);
    return db_.LastInsertId();
}

QList<DoctorText> DemoDoctors() {
    return {{QStringLiteral("Dra. Helena Vasconcelos Amaral"), true},
            {QStringLiteral("Dr. Ricardo Tavares Meireles"), true},
            {QStringLiteral("Dr. Joaquim Barros Lacerda"), false}};
}

QList<ExamTypeText> DemoExamTypes() {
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

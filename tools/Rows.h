#pragma once

// Row writers and texts shared by the demo rows and the generator.

#include "platform/core/DateTime.h"
#include "tools/Access.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace dbadmin {

// Text as RTF: backslash and braces escaped, Latin-1 letters as \'hh, others as \uN.
QString RtfEscape(const QString& text);
// A small Windows-style RTF document: a bold centred title (when not empty),
// then one paragraph per entry, in Arial 10 pt. It is RtfBegin(title), one
// RtfParagraph per entry, then a closing brace.
QString RtfDocument(const QString& title, const QStringList& paragraphs);
QString RtfBegin(const QString& title);
QString RtfParagraph(const QString& text);

struct PatientRow {
    QString nome;
    TDateTime dnasc = 0;
    QString morada, natur, telef, prof, estado, recomend, benific, benif, cpostal, cidade, sexo,
        ncontrib, centros, ncentros;
    std::optional<TDateTime> d1cons;
    std::optional<int> idade, ncons, perutente;
};

struct ExamRow {
    qint64 codigoPaciente = 0;
    TDateTime codigoExame = 0;
    QString medico;
    int idade = 0;
    std::optional<int> peso, altura;
    TDateTime dataExame = 0;
    QString modoD;
    std::optional<qint64> executor;
    QString qte, infoCl;
    std::optional<double> fenc, fe, ao, ae;
    bool dcc = false;
    QString eco1;
};

class RowWriter {
public:
    explicit RowWriter(Connection& db);
    ~RowWriter();
    qint64 insertPatient(const PatientRow& row); // returns the new NF
    void insertExam(const ExamRow& row);
    qint64 insertDoctor(const QString& nome, bool activo);
    qint64 insertExamType(const QString& tipo, const QString& relatorio);

private:
    // Each value under its column's name, which the database's description
    // must know; the statement is prepared on the first row.
    using ColumnValues = QList<QPair<const char*, QVariant>>;
    void insert(std::unique_ptr<Statement>& prepared, const char* table,
                const ColumnValues& values);

    Connection& db_;
    std::unique_ptr<Statement> patient_, exam_, doctor_, examType_;
};

struct DoctorText {
    QString nome;
    bool activo;
};
struct ExamTypeText {
    QString tipo;
    QString relatorio;
};
// The demo's doctors (the last one inactive) and exam types with their templates.
QList<DoctorText> DemoDoctors();
QList<ExamTypeText> DemoExamTypes();

} // namespace dbadmin

/*
 * Fills a new database with a fixed set of demo rows inside one transaction. FillDemo opens the
 * folder's existing database, requires every table, and refuses a database that already holds
 * doctors or patients. insertDemoRows then adds the demo doctors and exam types first and keeps
 * their new ids, because the demo exams point at them by list position. Conventions, phrases and
 * conclusions follow, then each patient from demoPatients with its exams. Every date is counted
 * back from the program clock's today, so ages and exam days stay the same relative to the day the
 * demo runs.
 */
#include "tools/Access.h"
#include "tools/DbAdmin.h"
#include "tools/Rows.h"

#include <stdexcept>

namespace dbadmin {

namespace {

// Every name, address and number below is invented.
struct DemoExam {
    // Days before today; 0 puts the exam on today.
    int daysAgo;
    // Added to the exam date to form its creation stamp (codigoExame); the distinct milliseconds
    // keep stamps apart.
    QTime time;
    int doctor; // index into the demo doctors, -1 for none
    // Also picks the report template, or the upper-cased type name that titles a written report.
    int type;   // index into the demo exam types
    // Weight in grams and height in centimetres, as Generate also stores them; nullopt leaves the
    // field empty.
    std::optional<int> peso, altura;
    QString medico;
    QString infoCl;
    QStringList report; // empty: the type's template copied in as plain text
};

// row holds the text and count fields; dnasc stays unset here and insertDemoRows builds it from
// birth and birthTime.
struct DemoPatient {
    PatientRow row;
    QDate birth;
    // Invalid unless set, so only a patient given a time gets more than the bare birth date.
    QTime birthTime;
    QList<DemoExam> exams;
};

const QString kReferringDoctor = QStringLiteral("Dr. Paulo Frazão (C. S. Ulmaro)");

// The report lines of an exam with no findings, shared by two patients.
QStringList normalReport() {
    return {QStringLiteral("Situs solitus. Levocardia. Concordância aurículo-ventricular e "
                           "ventrículo-arterial."),
            QStringLiteral("Septos íntegros. Válvulas sem alterações morfológicas ou funcionais."),
            QStringLiteral("Boa função sistólica biventricular. Sem derrame pericárdico."),
            QStringLiteral("Conclusão: ecocardiograma sem alterações.")};
}

// Birth dates are counted back from today so the stored idade stays true. For example, Tomás, born
// 6 years and 3 months ago, has idade 6.
QList<DemoPatient> demoPatients(const QDate& today) {
    QList<DemoPatient> patients;

    DemoPatient leonor;
    leonor.row.nome = QStringLiteral("MARIA LEONOR TAVARES CUNHA");
    // Four months and three days old, hence idade 0 and exams at 62 days ago and today.
    leonor.birth = today.addMonths(-4).addDays(-3);
    leonor.row.morada = QStringLiteral("Rua das Camélias, 14 - 1.º Dto.");
    leonor.row.cpostal = QStringLiteral("3500-042");
    leonor.row.cidade = QStringLiteral("Viseu");
    leonor.row.natur = QStringLiteral("Viseu");
    leonor.row.telef = QStringLiteral("232 000 417");
    leonor.row.sexo = QStringLiteral("F");
    leonor.row.recomend = kReferringDoctor;
    leonor.row.benific = QStringLiteral("SNS");
    leonor.row.benif = QStringLiteral("999 001 204");
    leonor.row.ncontrib = QStringLiteral("999000101");
    leonor.row.idade = 0;
    leonor.row.ncons = 2;
    leonor.row.perutente = 0;
    leonor.row.centros = QStringLiteral("Centro de Saúde de Ulmaro");
    leonor.row.ncentros = QStringLiteral("0417");
    // The first exam is signed by the second demo doctor and the second by the first. Both carry
    // report lines, so eco1 is written from them and not copied from the template.
    leonor.exams = {
        {62,
         QTime(9, 40, 12, 250),
         1,
         0,
         4900,
         57,
         kReferringDoctor,
         QStringLiteral("Sopro sistólico"),
         {QStringLiteral("Foramen ovale patente, com shunt esquerdo-direito de pequeno volume."),
          QStringLiteral("Restantes estruturas sem alterações."),
          QStringLiteral("Conclusão: reavaliar dentro de 2 meses.")}},
        {0,
         QTime(10, 5, 31, 480),
         0,
         0,
         6100,
         62,
         kReferringDoctor,
         QStringLiteral("Controlo de FOP"),
         {QStringLiteral("Foramen ovale encerrado."), QStringLiteral("Septos íntegros."),
          QStringLiteral("Conclusão: coração estruturalmente normal. Alta.")}},
    };
    patients << leonor;

    DemoPatient tomas;
    tomas.row.nome = QStringLiteral("TOMÁS HENRIQUES BRANDÃO");
    tomas.birth = today.addYears(-6).addMonths(-3);
    tomas.row.morada = QStringLiteral("Avenida da Liberdade, 233 - 4.º Esq.");
    tomas.row.cpostal = QStringLiteral("3510-118");
    tomas.row.cidade = QStringLiteral("Viseu");
    tomas.row.natur = QStringLiteral("Coimbra");
    tomas.row.telef = QStringLiteral("912 000 385");
    tomas.row.prof = QStringLiteral("Estudante");
    tomas.row.sexo = QStringLiteral("M");
    tomas.row.recomend = QStringLiteral("Dra. Sílvia Quaresma");
    tomas.row.benific = QStringLiteral("Caixa de Previdência de Ulmaro");
    tomas.row.benif = QStringLiteral("CPU-55012");
    tomas.row.idade = 6;
    tomas.row.ncons = 2;
    tomas.row.perutente = 20;
    // Uses doctor index 2 and exam type index 3, so this data relies on DemoDoctors having at
    // least three entries and DemoExamTypes at least four; QList::at is given those indexes.
    tomas.exams = {
        {365,
         QTime(15, 20, 0, 0),
         2,
         0,
         19800,
         112,
         QStringLiteral("Dra. Sílvia Quaresma"),
         QStringLiteral("Sopro cardíaco"),
         {QStringLiteral("Válvula aórtica bicúspide, sem estenose nem insuficiência."),
          QStringLiteral("Conclusão: vigilância anual.")}},
        {0,
         QTime(11, 45, 9, 15),
         1,
         3,
         21400,
         118,
         QStringLiteral("Dra. Sílvia Quaresma"),
         QStringLiteral("Controlo anual"),
         {QStringLiteral("Válvula aórtica bicúspide, funcionalmente normal."),
          QStringLiteral("Aorta ascendente de calibre normal."),
          QStringLiteral("Conclusão: manter vigilância anual.")}},
    };
    patients << tomas;

    DemoPatient beatriz;
    beatriz.row.nome = QStringLiteral("BEATRIZ SOFIA MONTEIRO LIMA");
    beatriz.birth = today.addYears(-11).addMonths(-5).addDays(-12);
    beatriz.row.morada = QStringLiteral("Largo do Chafariz, 3");
    beatriz.row.cpostal = QStringLiteral("3460-521");
    beatriz.row.cidade = QStringLiteral("Tondela");
    beatriz.row.natur = QStringLiteral("Tondela");
    beatriz.row.telef = QStringLiteral("232 000 958");
    beatriz.row.sexo = QStringLiteral("F");
    beatriz.row.idade = 11;
    beatriz.row.ncons = 1;
    // An empty report, so this exam's eco1 is the exam type's template copied unchanged.
    beatriz.exams = {
        {1,
         QTime(16, 2, 44, 900),
         0,
         0,
         30500,
         146,
         kReferringDoctor,
         QStringLiteral("Dor torácica"),
         {}},
    };
    patients << beatriz;

    DemoPatient duarte;
    duarte.row.nome = QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA");
    // Ten days old, with a birth time of 03:25 added to dnasc; the exam's doctor index -1 leaves
    // its executor unset.
    duarte.birth = today.addDays(-10);
    duarte.birthTime = QTime(3, 25);
    duarte.row.cidade = QStringLiteral("Mangualde");
    duarte.row.sexo = QStringLiteral("M");
    duarte.row.natur = QStringLiteral("Viseu");
    duarte.row.recomend = QStringLiteral("Neonatologia");
    duarte.exams = {
        {0,
         QTime(8, 30, 5, 0),
         -1,
         3,
         3350,
         50,
         QStringLiteral("Neonatologia"),
         QStringLiteral("Rastreio neonatal"),
         {QStringLiteral("Canal arterial encerrado."),
          QStringLiteral("Foramen ovale patente, com shunt esquerdo-direito."),
          QStringLiteral("Conclusão: circulação de transição; sem cardiopatia estrutural.")}},
    };
    patients << duarte;

    DemoPatient matilde;
    matilde.row.nome = QStringLiteral("MATILDE D'ALMEIDA RIBEIRO");
    matilde.birth = today.addYears(-2).addMonths(-7);
    matilde.row.morada = QStringLiteral("Rua Dr. António José de Almeida, 77");
    matilde.row.cpostal = QStringLiteral("3500-215");
    matilde.row.cidade = QStringLiteral("Viseu");
    matilde.row.telef = QStringLiteral("965 000 112");
    matilde.row.sexo = QStringLiteral("F");
    matilde.row.idade = 2;
    // The first-consultation date matches the single exam, 20 days ago.
    matilde.row.d1cons = FromQDate(today.addDays(-20));
    matilde.exams = {
        {20, QTime(14, 10, 0, 0), 0, 0, 12300, 88, kReferringDoctor,
         QStringLiteral("Sopro sistólico"), normalReport()},
    };
    patients << matilde;

    DemoPatient afonso;
    afonso.row.nome = QStringLiteral("AFONSO MIGUEL SEQUEIRA PAIS");
    afonso.birth = today.addYears(-16).addMonths(-1);
    afonso.row.morada = QStringLiteral("Quinta do Outeiro, lote 5");
    afonso.row.cpostal = QStringLiteral("3530-009");
    afonso.row.cidade = QStringLiteral("Mangualde");
    afonso.row.prof = QStringLiteral("Estudante");
    afonso.row.sexo = QStringLiteral("M");
    afonso.row.idade = 16;
    // At 13 the weight no longer fits the small-integer gram count: left empty.
    afonso.exams = {
        {3 * 365, QTime(9, 0, 0, 0), 1, 0, std::nullopt, 158, QStringLiteral("Medicina Desportiva"),
         QStringLiteral("Avaliação pré-participação desportiva"), normalReport()},
    };
    patients << afonso;

    DemoPatient ines;
    ines.row.nome = QStringLiteral("INÊS CAROLINA QUEIRÓS NETO");
    ines.birth = today.addYears(-5);
    ines.row.morada = QStringLiteral("Travessa do Comércio, 9 - r/c");
    ines.row.cpostal = QStringLiteral("3500-330");
    ines.row.cidade = QStringLiteral("Viseu");
    ines.row.telef = QStringLiteral("232 000 640");
    ines.row.sexo = QStringLiteral("F");
    ines.row.benific = QStringLiteral("SNS");
    ines.exams = {
        {400,
         QTime(17, 35, 20, 330),
         0,
         0,
         15200,
         98,
         QString(),
         QStringLiteral("Palpitações"),
         {QStringLiteral("Comunicação interventricular muscular pequena, restritiva."),
          QStringLiteral("Conclusão: sem repercussão hemodinâmica; reavaliar dentro de 1 ano.")}},
    };
    patients << ines;

    DemoPatient goncalo;
    goncalo.row.nome = QStringLiteral("GONÇALO DINIS VIEIRA MOTA");
    goncalo.birth = today.addYears(-8).addDays(-40);
    goncalo.row.cidade = QStringLiteral("Nelas");
    goncalo.row.sexo = QStringLiteral("M");
    goncalo.row.idade = 8;
    // A patient with no exams.
    patients << goncalo;

    return patients;
}

struct Phrase {
    QString frase, outros;
};

QList<Phrase> demoPhrases() {
    return {
        {QStringLiteral("Situs solitus. Levocardia."), QStringLiteral("Início habitual")},
        {QStringLiteral("Concordância aurículo-ventricular e ventrículo-arterial."),
         QStringLiteral("Conexões segmentares")},
        {QStringLiteral("Foramen ovale patente, com shunt esquerdo-direito de pequeno volume."),
         QStringLiteral("Frequente no recém-nascido")},
        {QStringLiteral("Canal arterial encerrado."), QStringLiteral("Após as primeiras 72 horas")},
        {QStringLiteral("Comunicação interventricular muscular pequena, restritiva."),
         QStringLiteral("Indicar localização e gradiente")},
        {QStringLiteral("Válvula aórtica bicúspide, sem estenose nem insuficiência."),
         QStringLiteral("Vigilância anual")},
        {QStringLiteral("Boa função sistólica biventricular."),
         QStringLiteral("Fracção de encurtamento normal")},
        {QStringLiteral("Sem derrame pericárdico."), QStringLiteral("Fecho habitual")},
        {QStringLiteral("Insuficiência tricúspide ligeira, fisiológica."),
         QStringLiteral("Registar o gradiente VD-AD")},
        {QStringLiteral("Sopro inocente; não são necessários controlos."),
         QStringLiteral("Tranquilizar os pais")},
    };
}

// Turns a time of day into the part added to a date stamp; the default, invalid QTime gives 0 and
// leaves the date unchanged.
TDateTime timeOfDay(const QTime& time) {
    return time.isValid() ? EncodeTime(time.hour(), time.minute(), time.second(), time.msec()) : 0;
}

// Relies on the empty doctor and patient tables that FillDemo checks for, and on running inside
// its transaction.
void insertDemoRows(Connection& db) {
    RowWriter writer(db);
    // Ids are stored in DemoDoctors order, so DemoExam::doctor indexes this list directly.
    QList<qint64> doctors;
    for (const DoctorText& doctor : DemoDoctors())
        doctors << writer.insertDoctor(doctor.nome, doctor.activo);
    QList<qint64> types;
    // Kept beside the ids because exams copy the template (relatorio) or title their report with
    // the type name (tipo).
    QList<ExamTypeText> typeTexts = DemoExamTypes();
    for (const ExamTypeText& type : typeTexts)
        types << writer.insertExamType(type.tipo, type.relatorio);

    Statement convention = db.Prepare(
        QStringLiteral("INSERT INTO convencao (SIGLA, ENTIDADE, ACTIVO) VALUES (?1, ?2, ?3)"));
    // CPU is inserted as inactive; ACTIVO is bound as a bool.
    const struct {
        const char* sigla;
        const char* entidade;
        bool activo;
    } conventions[] = {{"SNS", "Serviço Nacional de Saúde", true},
                       {"PART", "Particular", true},
                       {"CPU", "Caixa de Previdência de Ulmaro", false}};
    for (const auto& c : conventions) {
        convention.Bind(1, TextValue(QString::fromUtf8(c.sigla)));
        convention.Bind(2, TextValue(QString::fromUtf8(c.entidade)));
        convention.Bind(3, QVariant(bool(c.activo)));
        // Execute resets the statement, so the same prepared insert can be bound again for the
        // next row.
        Execute(convention);
    }

    Statement phrase =
        db.Prepare(QStringLiteral("INSERT INTO frase (Frase, Outros) VALUES (?1, ?2)"));
    for (const Phrase& p : demoPhrases()) {
        phrase.Bind(1, TextValue(p.frase));
        phrase.Bind(2, TextValue(p.outros));
        Execute(phrase);
    }

    Statement conclusion =
        db.Prepare(QStringLiteral("INSERT INTO conclusao (Nome, Descricao) VALUES (?1, ?2)"));
    const QList<QPair<QString, QStringList>> conclusions = {
        {QStringLiteral("Normal"),
         {QStringLiteral("Ecocardiograma sem alterações estruturais ou funcionais.")}},
        {QStringLiteral("Sopro inocente"),
         {QStringLiteral("Coração estruturalmente normal."),
          QStringLiteral("Sopro inocente. Alta da consulta de cardiologia pediátrica.")}},
        {QStringLiteral("CIV pequena"),
         {QStringLiteral("Comunicação interventricular muscular pequena, sem repercussão "
                         "hemodinâmica."),
          QStringLiteral("Reavaliação dentro de 6 meses; profilaxia de endocardite não "
                         "indicada.")}},
    };
    for (const auto& [nome, text] : conclusions) {
        conclusion.Bind(1, TextValue(nome));
        // Each conclusion's lines are stored as an RTF document titled "Conclusão".
        conclusion.Bind(2, TextValue(RtfDocument(QStringLiteral("Conclusão"), text)));
        Execute(conclusion);
    }

    // Computed once and passed to demoPatients, so birth dates and exam dates share the same
    // today.
    QDate today = DateOf(Date());
    for (const DemoPatient& patient : demoPatients(today)) {
        PatientRow row = patient.row;
        // The birth date plus the optional birth time; for Duarte this is the date ten days ago at
        // 03:25.
        row.dnasc = FromQDate(patient.birth) + timeOfDay(patient.birthTime);
        qint64 nf = writer.insertPatient(row);
        for (const DemoExam& exam : patient.exams) {
            ExamRow e;
            e.codigoPaciente = nf;
            // dataExame holds the day alone, while codigoExame adds the time of day to give the
            // exam its own stamp.
            e.dataExame = FromQDate(today.addDays(-exam.daysAgo));
            e.codigoExame = e.dataExame + timeOfDay(exam.time);
            // Age in months from the birth stamp to the exam day; for Leonor's first exam, born
            // about four months ago and examined 62 days ago, this is roughly two months.
            e.idade = AgeInMonths(row.dnasc, e.dataExame);
            e.peso = exam.peso;
            e.altura = exam.altura;
            e.medico = exam.medico;
            // The exam type is stored as its id in text form.
            e.modoD = QString::number(types.at(exam.type));
            if (exam.doctor >= 0)
                e.executor = doctors.at(exam.doctor);
            e.qte = QStringLiteral("Boa");
            e.infoCl = exam.infoCl;
            e.fenc = 36.0;
            e.fe = 68.0;
            // Exams without report lines copy the type's template as it is; the others get a new
            // RTF document titled with the type's name in capitals.
            e.eco1 = exam.report.isEmpty()
                         ? typeTexts.at(exam.type).relatorio
                         : RtfDocument(typeTexts.at(exam.type).tipo.toUpper(), exam.report);
            writer.insertExam(e);
        }
    }
}

} // namespace

void FillDemo(const QString& folder) {
    std::unique_ptr<Connection> db = OpenExisting(folder);
    RequireTables(*db, folder, TableNames());
    // Any doctor (medico) or patient (bddid) row stops the fill, so running demo a second time
    // fails instead of duplicating rows.
    if (Scalar(*db, QStringLiteral("SELECT count(*) FROM medico")) > 0 ||
        Scalar(*db, QStringLiteral("SELECT count(*) FROM bddid")) > 0)
        throw std::runtime_error(
            QStringLiteral("the database in %1 already holds doctors or patients; demo rows need "
                           "a new database")
                .arg(folder)
                .toStdString());
    // A failure part way through rolls back every demo row.
    InTransaction(*db, [&] { insertDemoRows(*db); });
}

} // namespace dbadmin

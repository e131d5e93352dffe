/*
 * Adds a chosen number of generated patients, each with the same number of exams, to an existing
 * database in one transaction. Every value is drawn from one seeded SplitMix64 generator, so the
 * same seed and today repeat the rows. Generate checks the counts and tables and switches the
 * journal to DELETE for the run, then Generator::run makes sure doctors and exam types exist,
 * escapes the report sentences once, and calls addPatient per patient. addPatient draws the person
 * and the exam days and calls addExam for each day. Adding, dropping or reordering any draw
 * changes every later row for a given seed.
 */
#include "tools/Access.h"
#include "tools/DbAdmin.h"
#include "tools/Rows.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace dbadmin {

namespace {

// SplitMix64: its own generator rather than <random>'s distributions, whose
// results differ between standard libraries, so a seed means the same rows everywhere.
class Random {
public:
    // The seed is the starting state. Seed 0 also works, because next adds the increment before
    // mixing.
    explicit Random(quint64 seed) : state_(seed) {}

    // Each call advances the state by a fixed increment and returns a mixed copy of it, so the
    // sequence depends only on the seed and the number of calls.
    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Maps the top 32 bits onto [0, n) by multiplying and shifting instead of taking a remainder.
    // For n = 10 the result is (high32 * 10) >> 32, from 0 to 9; below(0) gives 0.
    int below(int n) { return static_cast<int>(((next() >> 32) * static_cast<quint64>(n)) >> 32); }
    // The top 53 bits divided by 2^53, giving a double in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // True with probability p; each call uses one draw whether or not its result matters.
    bool chance(double p) { return unit() < p; }
    // The list must not be empty, since below(0) returns 0 and at(0) would be out of range.
    template <typename T> const T& pick(const QList<T>& list) {
        return list.at(below(list.size()));
    }

private:
    quint64 state_;
};

// Names drawn with weights falling off by rank, so common names repeat as they do in life.
class WeightedNames {
public:
    // The weight of rank r is 1/(r+1)^0.9, stored as running totals. Rank 0 weighs 1 and rank 1
    // about 0.536, so the first name comes up nearly twice as often as the second.
    explicit WeightedNames(QStringList names) : names_(std::move(names)) {
        double total = 0;
        for (int rank = 0; rank < names_.size(); ++rank) {
            total += 1.0 / std::pow(rank + 1.0, 0.9);
            cumulative_.push_back(total);
        }
    }
    // Finds the first running total above a uniform point in [0, total); the min guards an index
    // past the end from rounding.
    const QString& draw(Random& random) const {
        double x = random.unit() * cumulative_.back();
        auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), x);
        return names_.at(std::min<int>(int(it - cumulative_.begin()), names_.size() - 1));
    }

private:
    QStringList names_;
    std::vector<double> cumulative_;
};

// Built once on first use and shared by every draw.
const WeightedNames& boysNames() {
    static const WeightedNames names(
        {"FRANCISCO", "JOÃO",     "AFONSO",  "DUARTE",    "TOMÁS",    "SANTIAGO", "MARTIM",
         "RODRIGO",   "LOURENÇO", "GABRIEL", "SALVADOR",  "GONÇALO",  "MIGUEL",   "PEDRO",
         "TIAGO",     "DIOGO",    "RAFAEL",  "GUILHERME", "HENRIQUE", "VICENTE",  "SIMÃO",
         "LUCAS",     "BERNARDO", "DINIS",   "LEONARDO",  "ANTÓNIO",  "MANUEL",   "RICARDO",
         "ANDRÉ",     "FILIPE",   "NUNO",    "VASCO"});
    return names;
}

const WeightedNames& girlsNames() {
    static const WeightedNames names(
        {"MARIA",  "LEONOR", "MATILDE",   "BEATRIZ", "CAROLINA", "MARIANA",   "ANA",
         "INÊS",   "SOFIA",  "MARGARIDA", "ALICE",   "LARA",     "FRANCISCA", "BENEDITA",
         "CLARA",  "CAMILA", "MADALENA",  "LAURA",   "JOANA",    "RITA",      "CATARINA",
         "TERESA", "HELENA", "CONSTANÇA", "MARTA",   "LUÍSA",    "ISABEL",    "DIANA",
         "RAQUEL", "JÚLIA",  "CONCEIÇÃO", "FILIPA"});
    return names;
}

const WeightedNames& surnames() {
    static const WeightedNames names(
        {"SILVA",     "SANTOS",   "FERREIRA",    "PEREIRA",   "OLIVEIRA",  "COSTA",
         "RODRIGUES", "MARTINS",  "JESUS",       "SOUSA",     "FERNANDES", "GONÇALVES",
         "GOMES",     "LOPES",    "MARQUES",     "ALVES",     "ALMEIDA",   "RIBEIRO",
         "PINTO",     "CARVALHO", "TEIXEIRA",    "MOREIRA",   "CORREIA",   "MENDES",
         "NUNES",     "SOARES",   "VIEIRA",      "MONTEIRO",  "CARDOSO",   "ROCHA",
         "NEVES",     "COELHO",   "CRUZ",        "CUNHA",     "PIRES",     "RAMOS",
         "REIS",      "SIMÕES",   "ANTUNES",     "MATOS",     "FONSECA",   "MACHADO",
         "ARAÚJO",    "BARBOSA",  "TAVARES",     "LOURENÇO",  "CASTRO",    "FIGUEIREDO",
         "AZEVEDO",   "FREITAS",  "BATISTA",     "MAGALHÃES", "BRANDÃO",   "QUEIRÓS",
         "SEQUEIRA",  "AMARAL",   "VASCONCELOS", "MEIRELES",  "GUERREIRO", "PAIVA"});
    return names;
}

const QStringList& towns() {
    static const QStringList list = {"Viseu",
                                     "Mangualde",
                                     "Tondela",
                                     "Nelas",
                                     "Sátão",
                                     "Penalva do Castelo",
                                     "Vouzela",
                                     "Castro Daire",
                                     "São Pedro do Sul",
                                     "Oliveira de Frades",
                                     "Carregal do Sal",
                                     "Santa Comba Dão"};
    return list;
}

const QStringList& streets() {
    static const QStringList list = {"Rua das Camélias", "Avenida da Liberdade",
                                     "Rua do Comércio",  "Largo da Sé",
                                     "Rua Direita",      "Travessa do Outeiro",
                                     "Rua Formosa",      "Bairro da Cooperativa",
                                     "Rua da Estação",   "Avenida Infante D. Henrique",
                                     "Rua de São João",  "Quinta da Ribeira"};
    return list;
}

const QStringList& referringDoctors() {
    static const QStringList list = {"Dr. Paulo Frazão",    "Dra. Sílvia Quaresma",
                                     "Dr. Hugo Valadares",  "Dra. Marta Cerqueira",
                                     "Dr. Nuno Espinheira", "Dra. Rosa Albuquerque",
                                     "Neonatologia",        "Pediatria - Consulta",
                                     "Urgência Pediátrica", "Medicina Desportiva"};
    return list;
}

const QStringList& findings() {
    static const QStringList list = {
        "Situs solitus. Levocardia. Concordâncias normais.",
        "Septos interauricular e interventricular íntegros.",
        "Foramen ovale patente, com shunt esquerdo-direito de pequeno volume.",
        "Canal arterial encerrado.",
        "Válvula aórtica bicúspide, sem estenose nem insuficiência.",
        "Insuficiência tricúspide ligeira, fisiológica.",
        "Comunicação interventricular muscular pequena, restritiva.",
        "Boa função sistólica biventricular.",
        "Arco aórtico à esquerda, sem coartação.",
        "Sem derrame pericárdico."};
    return list;
}

const QStringList& conclusions() {
    static const QStringList list = {"Conclusão: ecocardiograma sem alterações.",
                                     "Conclusão: coração estruturalmente normal; sopro inocente.",
                                     "Conclusão: reavaliar dentro de 6 meses.",
                                     "Conclusão: manter vigilância anual."};
    return list;
}

const QStringList& clinicalInfo() {
    static const QStringList list = {"Sopro sistólico", "Controlo",   "Dor torácica",
                                     "Palpitações",     "Síncope",    "Rastreio neonatal",
                                     "Cansaço fácil",   "Hipertensão"};
    return list;
}

// The linking word some surnames take ("DOS SANTOS", "DE SOUSA"); empty for the others.
QString particleBefore(const QString& surname) {
    static const QHash<QString, QString> particles = {
        {"SILVA", "DA"},    {"COSTA", "DA"},   {"CUNHA", "DA"},    {"ROCHA", "DA"},
        {"CRUZ", "DA"},     {"FONSECA", "DA"}, {"SANTOS", "DOS"},  {"REIS", "DOS"},
        {"RAMOS", "DOS"},   {"SOUSA", "DE"},   {"OLIVEIRA", "DE"}, {"ALMEIDA", "DE"},
        {"CARVALHO", "DE"}, {"FREITAS", "DE"}, {"MATOS", "DE"},    {"JESUS", "DE"}};
    // Surnames missing from the table give an empty string.
    return particles.value(surname);
}

// Builds one or two first names (the second kept only when it differs), the mother's surname in
// 70% of cases when it differs from the father's, sometimes a particle, then the father's surname,
// for example "MARIA LEONOR SANTOS DA SILVA". Both surnames are drawn every time, so the sequence
// of draws does not depend on which parts end up in the name.
QString patientName(Random& random, bool boy) {
    const WeightedNames& first = boy ? boysNames() : girlsNames();
    QString name = first.draw(random);
    if (random.chance(0.6)) {
        QString second = first.draw(random);
        if (second != name)
            name += QLatin1Char(' ') + second;
    }
    QString mother = surnames().draw(random);
    QString father = surnames().draw(random);
    if (random.chance(0.7) && mother != father)
        name += QLatin1Char(' ') + mother;
    QString particle = particleBefore(father);
    if (!particle.isEmpty() && random.chance(0.15))
        name += QLatin1Char(' ') + particle;
    name += QLatin1Char(' ') + father;
    // The name is cut to 50 characters.
    return name.left(50);
}

struct Growth {
    int months;
    double kilograms;
    double centimetres;
};

// Rough median growth from birth to 18 years.
const Growth kGrowth[] = {{0, 3.4, 50},     {3, 6.0, 61},     {6, 7.8, 67},     {12, 9.8, 75},
                          {24, 12.3, 87},   {36, 14.3, 96},   {60, 18.5, 110},  {96, 25.5, 128},
                          {120, 32.0, 139}, {144, 40.0, 150}, {180, 56.0, 168}, {216, 65.0, 174}};

// Interpolates linearly between table points. Ages at or below 0 months give the first point and
// ages past 216 months give the last. For 18 months, halfway between 12 and 24, the result is
// 11.05 kg and 81 cm.
Growth growthAt(int months) {
    const Growth* previous = &kGrowth[0];
    for (const Growth& point : kGrowth) {
        if (point.months >= months) {
            if (point.months == previous->months)
                return point;
            double t = double(months - previous->months) / (point.months - previous->months);
            return {months, previous->kilograms + t * (point.kilograms - previous->kilograms),
                    previous->centimetres + t * (point.centimetres - previous->centimetres)};
        }
        previous = &point;
    }
    return *previous;
}

struct Doctor {
    qint64 codigo;
    bool activo;
};

struct ExamType {
    qint64 id;
    QString rtfBegin; // the report's opening, titled with the type's name
};

// Inserts the demo doctors only when medico is empty, then reads every doctor with its active flag
// in code order.
QList<Doctor> ensureDoctors(Connection& db, RowWriter& writer) {
    if (Scalar(db, QStringLiteral("SELECT count(*) FROM medico")) == 0)
        for (const DoctorText& doctor : DemoDoctors())
            writer.insertDoctor(doctor.nome, doctor.activo);
    QList<Doctor> doctors;
    Statement query =
        db.Prepare(QStringLiteral("SELECT CODIGO, ACTIVO FROM medico ORDER BY CODIGO"));
    while (query.Step())
        doctors.append({query.ColumnInt64(0), query.ColumnInt64(1) != 0});
    return doctors;
}

// Inserts the demo types only when tipoexame is empty. Ordering by Id makes front() the lowest id,
// the type most exams get; each report opening is titled with the type name in capitals.
QList<ExamType> ensureExamTypes(Connection& db, RowWriter& writer) {
    if (Scalar(db, QStringLiteral("SELECT count(*) FROM tipoexame")) == 0)
        for (const ExamTypeText& type : DemoExamTypes())
            writer.insertExamType(type.tipo, type.relatorio);
    QList<ExamType> types;
    Statement query = db.Prepare(QStringLiteral("SELECT Id, Tipo FROM tipoexame ORDER BY Id"));
    while (query.Step())
        types.append({query.ColumnInt64(0), RtfBegin(query.ColumnText(1).toUpper())});
    return types;
}

class Generator {
public:
    // An invalid options.today means the program clock's date is used; fixing it makes runs
    // repeatable across days.
    Generator(Connection& db, const GenerateOptions& options)
        : db_(db), writer_(db), random_(options.seed), options_(options),
          today_(options.today.isValid() ? options.today : DateOf(Date())) {}

    // Doctors, types and the escaped pieces must be ready before any patient, because addExam
    // draws from all of them.
    void run() {
        doctors_ = ensureDoctors(db_, writer_);
        types_ = ensureExamTypes(db_, writer_);
        for (const QString& finding : findings())
            findingsRtf_ << RtfParagraph(finding);
        for (const QString& conclusion : conclusions())
            conclusionsRtf_ << RtfParagraph(conclusion);
        for (const Doctor& doctor : doctors_) {
            allDoctors_.append(doctor.codigo);
            if (doctor.activo)
                activeDoctors_.append(doctor.codigo);
        }
        for (int i = 0; i < options_.patients; ++i)
            addPatient();
    }

private:
    void addPatient() {
        bool boy = random_.chance(0.5);
        // Age from 0 to 6574 days, a little over 18 years.
        int ageDays = random_.below(18 * 365 + 5);
        QDate birth = today_.addDays(-ageDays);

        // Exam days, oldest first, within the patient's life and the last ten years.
        int window = std::min(ageDays, 3650);
        // One entry per exam; two exams can land on the same day.
        std::vector<int> daysAgo(options_.examsPerPatient);
        for (int& d : daysAgo)
            d = random_.below(window + 1);
        // Sorted from most days ago to fewest, so exam index k rises with the date and front() is
        // the first consultation.
        std::sort(daysAgo.begin(), daysAgo.end(), std::greater<int>());

        PatientRow row;
        row.nome = patientName(random_, boy);
        row.dnasc = FromQDate(birth);
        row.sexo = boy ? QStringLiteral("M") : QStringLiteral("F");
        row.cidade = random_.pick(towns());
        row.natur = random_.chance(0.7) ? row.cidade : random_.pick(towns());
        if (random_.chance(0.8))
            row.morada =
                QStringLiteral("%1, %2").arg(random_.pick(streets())).arg(1 + random_.below(250));
        // "3", a group from 400 to 599, a dash, then three zero-padded digits, such as 3512-007.
        row.cpostal = QStringLiteral("3%1-%2")
                          .arg(400 + random_.below(200), 3, 10, QLatin1Char('0'))
                          .arg(random_.below(1000), 3, 10, QLatin1Char('0'));
        // Invented numbers: the middle group 000 is not in use.
        if (random_.chance(0.7))
            row.telef = QStringLiteral("2%1 000 %2")
                            .arg(30 + random_.below(10))
                            .arg(random_.below(1000), 3, 10, QLatin1Char('0'));
        // Whole years counted as 365 days.
        row.idade = ageDays / 365;
        row.ncons = std::min(options_.examsPerPatient, 999);
        if (!daysAgo.empty())
            row.d1cons = FromQDate(today_.addDays(-daysAgo.front()));
        // One draw sets both fields: 0–6 gives SNS with perutente 0, 7–8 gives Particular with
        // 100, and 9 gives the Caixa with 20.
        int benefit = random_.below(10);
        row.benific = benefit < 7   ? QStringLiteral("SNS")
                      : benefit < 9 ? QStringLiteral("Particular")
                                    : QStringLiteral("Caixa de Previdência de Ulmaro");
        row.perutente = benefit < 7 ? 0 : benefit < 9 ? 100 : 20;
        // Returns the new patient's key, which every exam row of this patient stores.
        qint64 nf = writer_.insertPatient(row);

        for (int k = 0; k < int(daysAgo.size()); ++k)
            addExam(nf, row.dnasc, daysAgo[k], k);
    }

    void addExam(qint64 nf, TDateTime birth, int daysAgo, int index) {
        QDate day = today_.addDays(-daysAgo);
        ExamRow e;
        e.codigoPaciente = nf;
        e.dataExame = FromQDate(day);
        // The index in the milliseconds keeps one patient's creation stamps distinct.
        int seconds = 8 * 3600 + random_.below(11 * 3600);
        e.codigoExame =
            e.dataExame + EncodeTime(seconds / 3600, seconds / 60 % 60, seconds % 60, index % 1000);
        e.idade = AgeInMonths(birth, e.dataExame);
        Growth growth = growthAt(e.idade);
        // The median weight for the age, varied by ±10%; at 18 months, 11.05 kg gives from 9945 to
        // 12155 grams.
        int grams = int(std::lround(growth.kilograms * 1000 * (0.9 + 0.2 * random_.unit())));
        if (grams <= 32767) // heavier children do not fit the small-integer gram count
            e.peso = grams;
        // The median height for the age, varied by ±5%.
        e.altura = int(std::lround(growth.centimetres * (0.95 + 0.1 * random_.unit())));
        if (random_.chance(0.8))
            e.medico = random_.pick(referringDoctors());
        // 85% get the lowest-id type; the rest pick from every type, the first included.
        const ExamType& type = random_.chance(0.85) ? types_.front() : random_.pick(types_);
        e.modoD = QString::number(type.id);
        // About 3% of exams are left without an executor.
        if (!random_.chance(0.03)) {
            // Doctors who have left only signed older exams.
            const QList<qint64>& pool =
                daysAgo > 730 || activeDoctors_.isEmpty() ? allDoctors_ : activeDoctors_;
            if (!pool.isEmpty())
                e.executor = random_.pick(pool);
        }
        e.qte = random_.chance(0.9) ? QStringLiteral("Boa") : QStringLiteral("Razoável");
        e.infoCl = random_.pick(clinicalInfo());
        // fenc runs from 28.0 to 42.9 and fe from 55.0 to 74.9, in steps of 0.1.
        e.fenc = 28 + random_.below(150) / 10.0;
        e.fe = 55 + random_.below(200) / 10.0;
        // Built from pieces escaped once: a million reports would otherwise spend
        // most of the run escaping the same sentences.
        e.eco1 = type.rtfBegin;
        // Two or three consecutive findings, starting at a random one and wrapping round; with ten
        // findings, first 9 and count 3 give 9, 0 and 1.
        int first = random_.below(findingsRtf_.size());
        int count = 2 + random_.below(2);
        for (int i = 0; i < count; ++i)
            e.eco1 += findingsRtf_.at((first + i) % findingsRtf_.size());
        e.eco1 += random_.pick(conclusionsRtf_);
        // The closing brace ends the document that type.rtfBegin opened.
        e.eco1 += QLatin1Char('}');
        writer_.insertExam(e);
    }

    // The connection must outlive the Generator; Generate keeps it alive for the whole
    // transaction.
    Connection& db_;
    RowWriter writer_;
    Random random_;
    GenerateOptions options_;
    QDate today_;
    QList<Doctor> doctors_;
    QList<ExamType> types_;
    // Filled by run from doctors_; activeDoctors_ can be empty, allDoctors_ only when medico has
    // no rows.
    QList<qint64> activeDoctors_, allDoctors_;
    // RTF paragraphs escaped once in run and joined into each report.
    QStringList findingsRtf_, conclusionsRtf_;
};

} // namespace

void Generate(const QString& folder, const GenerateOptions& options) {
    // Checked before the database is opened, so bad counts touch no file.
    if (options.patients < 0 || options.examsPerPatient < 0)
        throw std::invalid_argument("the numbers of patients and exams cannot be negative");
    std::unique_ptr<Connection> db = OpenExisting(folder);
    // Only the tables the generator reads and writes are required.
    RequireTables(*db, folder,
                  {QStringLiteral("bddid"), QStringLiteral("eco"), QStringLiteral("medico"),
                   QStringLiteral("tipoexame")});
    // A large page cache keeps the index updates of one big transaction in memory,
    // and a rollback journal writes the new pages once instead of through the
    // write-ahead log and again at its checkpoint.
    db->Exec(QStringLiteral("PRAGMA cache_size=-262144"));
    // Its destructor runs after InTransaction returns or throws, and switches back to WAL only
    // when the switch to DELETE succeeded. If another connection keeps WAL in place, the run
    // simply stays in WAL.
    struct RestoreWal {
        Connection& db;
        bool changed;
        ~RestoreWal() {
            if (changed)
                TrySetJournalMode(db, QStringLiteral("WAL"));
        }
    } restore{*db, TrySetJournalMode(*db, QStringLiteral("DELETE"))};
    // The Generator lives only inside the transaction, so a failure rolls back every generated
    // row, including any demo doctors or types it added.
    InTransaction(*db, [&] { Generator(*db, options).run(); });
}

} // namespace dbadmin

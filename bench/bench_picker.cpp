// The patient and exam picker at clinic scale, through its own handlers,
// each beside raw SQLite calls doing the same work in the same run. Usage:
//   ulmaro-bench-picker [--patients N] [--exams M] [--runs R] [--folder DIR]
#include "bench/BenchSupport.h"
#include "database/DM.h"
#include "database/Statements.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "workspace/Pesqt2.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    bench::Settings settings = bench::ReadSettings(qapp.arguments());
    QTemporaryDir temp;
    const QString file = bench::PrepareDatabase(settings, temp);
    ScriptedDialogs& dialogs = InstallScriptedDialogs();
    TApplication app;
    app.CreateForm(DataModule1);
    app.CreateForm(FormT2Pesq);
    TFormT2Pesq* picker = FormT2Pesq;
    picker->PageControl1->setCurrentIndex(1);
    picker->FormActivate(picker);
    bench::Raw raw(file);
    using bench::timeMs;

    std::vector<bench::Row> rows;
    for (const char* what :
         {"one keystroke in the name box", "activation on the exams page (50 rows)",
          "a date five years back", "\"Selecionar\" on the exams page",
          "one keystroke in the name box, accented", "keys read after activation (all slices)",
          "a keystroke before those keys are read", "positions after that date (all turns)"})
        rows.push_back(bench::Row{what, {}, {}});
    // Beginnings of names as a user types them, one that no name has.
    const QStringList prefixes = {QStringLiteral("MAR"),   QStringLiteral("JOS"),
                                  QStringLiteral("ANA S"), QStringLiteral("RI"),
                                  QStringLiteral("PEDRO"), QStringLiteral("TIA"),
                                  QStringLiteral("XYZ")};
    const QStringList accented = {QStringLiteral("JOÃ"), QStringLiteral("CONCEIÇÃ"),
                                  QStringLiteral("INÊ"), QStringLiteral("ÂNGELA")};
    const QDate fiveYearsBack = DateOf(Date()).addYears(-5);
    const QByteArray dayAfterFiveYearsBackIso =
        fiveYearsBack.addDays(1).toString(Qt::ISODate).toUtf8();
    const QString patientsInOrder =
        QStringLiteral("select rowid from bddid order by NOME collate nocase, NF, rowid");
    raw.steps(QStringLiteral("select count(*) from medico")); // a connection in use
    auto typeLast = [&](const QString& prefix, bench::Row& row) {
        picker->Edit1->setText(prefix.chopped(1));
        row.ours.push_back(timeMs([&] { picker->Edit1->insert(prefix.right(1)); }));
        row.raw.push_back(timeMs(
            [&] { raw.steps(bench::NamePrefixStatement(), bench::NamePrefixBounds(prefix)); }));
    };
    auto typeEach = [&](const QString& text, bench::Row& row) {
        for (int n = 1; n <= text.size(); ++n)
            typeLast(text.left(n), row);
    };
    // Between a person's actions the event loop runs: work left for it is done.
    auto idle = [&] {
        while (!picker->TablePesq->AllRowsFetched() || !DataModule1->TablePac->AllRowsFetched())
            QCoreApplication::processEvents();
    };
    auto waitForKeys = [&] {
        return timeMs([&] {
            while (!picker->TablePesq->AllRowsFetched())
                QCoreApplication::processEvents();
        });
    };

    // Another program's store, seen once the exams list (which holds a read
    // snapshot while it steps) is closed: the patients' keys are read again.
    auto anotherProgramStores = [&] {
        picker->QueryPesq1->Close();
        // A store of the same value writes nothing: a blank comes and goes.
        raw.steps(QStringLiteral("update medico set nome = case when nome like '% ' then "
                                 "rtrim(nome) else nome || ' ' end where codigo = 1"));
    };
    for (int run = 0; run < settings.runs; ++run) {
        // A letter typed as the window shows, then the rest of the keys read
        // while the event loop runs, before a person types.
        anotherProgramStores();
        picker->FormActivate(picker);
        typeLast(prefixes[run % prefixes.size()].left(1), rows[6]);
        anotherProgramStores();
        picker->FormActivate(picker);
        rows[5].ours.push_back(waitForKeys());
        typeEach(prefixes[run % prefixes.size()], rows[0]);
        typeEach(accented[run % accented.size()], rows[4]);
        idle();

        rows[1].ours.push_back(timeMs([&] {
            picker->FormActivate(picker);
            for (int i = 0; i < 49; ++i)
                picker->QueryPesq1->Next();
        }));
        // The first screen of each list.
        rows[1].raw.push_back(timeMs([&] {
            raw.steps(patientsInOrder, {}, 50);
            raw.steps(ExamsListStatement(), {}, 50);
        }));

        picker->FormActivate(picker);
        picker->Data->SetDate(Date()); // from code: no search
        rows[2].ours.push_back(timeMs([&] { picker->Data->setDate(fiveYearsBack); }));
        // One seek of the exam-date index, and the first screen from there.
        rows[2].raw.push_back(timeMs([&] {
            raw.steps(
                QStringLiteral("select * from (%1) where dataexame < ?1").arg(ExamsListStatement()),
                {dayAfterFiveYearsBackIso}, 50);
        }));
        rows[7].ours.push_back(timeMs([&] {
            while (!picker->QueryPesq1->PositionsCounted())
                QCoreApplication::processEvents();
        }));
        if (picker->QueryPesq1dataexame->AsDateTime() != FromQDate(fiveYearsBack))
            std::printf("run %d: the exams list is not on the day five years back\n", run);

        const QByteArray nf = picker->QueryPesq1nf->AsString().toUtf8();
        const QByteArray exam = DateTimeToIso(picker->QueryPesq1codigoexame->AsDateTime()).toUtf8();
        idle();
        rows[3].ours.push_back(timeMs([&] { picker->BitBtn1Click(picker->BitBtn1); }));
        rows[3].raw.push_back(timeMs([&] {
            raw.steps(QStringLiteral("select NF, NOME from bddid where NF = ?1"), {nf});
            raw.steps(QStringLiteral("select NF, NOME, DNASC from bddid where NF = ?1"), {nf});
            raw.steps(QStringLiteral("select rowid from eco where CodigoPaciente = ?1 order by "
                                     "CodigoPaciente, rowid"),
                      {nf});
            raw.steps(QStringLiteral("select * from eco where CodigoPaciente = ?1 and "
                                     "CodigoExame = ?2"),
                      {nf, exam});
        }));
        if (DataModule1->TableEcoCodigoExame->AsDateTime() !=
            picker->QueryPesq1codigoexame->AsDateTime())
            std::printf("run %d: the exams table is not on the chosen exam\n", run);
    }
    std::printf("%d patients, %d exams listed\n", DataModule1->TablePac->RecordCount(),
                picker->QueryPesq1->RecordCount());
    for (const QString& text : dialogs.Texts())
        std::printf("message: %s\n", qPrintable(text));
    bench::PrintRows(rows);
    return 0;
}

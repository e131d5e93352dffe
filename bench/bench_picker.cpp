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
          "a date five years back", "\"Selecionar\" on the exams page"})
        rows.push_back(bench::Row{what, {}, {}});
    // Beginnings of names as a user types them, one that no name has.
    const QStringList prefixes = {QStringLiteral("MAR"),   QStringLiteral("JOS"),
                                  QStringLiteral("ANA S"), QStringLiteral("RI"),
                                  QStringLiteral("PEDRO"), QStringLiteral("TIA"),
                                  QStringLiteral("XYZ")};
    const QDate fiveYearsBack = DateOf(Date()).addYears(-5);
    const QByteArray fiveYearsBackIso = fiveYearsBack.toString(Qt::ISODate).toUtf8();
    const QString patientsInOrder =
        QStringLiteral("select rowid from bddid order by NOME collate nocase, NF, rowid");

    for (int run = 0; run < settings.runs; ++run) {
        const QString prefix = prefixes[run % prefixes.size()];
        picker->Edit1->setText(prefix.chopped(1));
        rows[0].ours.push_back(timeMs([&] { picker->Edit1->insert(prefix.right(1)); }));
        rows[0].raw.push_back(timeMs([&] {
            raw.steps(QStringLiteral("select NF, NOME from bddid where NOME like ?1 order by NOME "
                                     "collate nocase, NF limit 1"),
                      {(prefix + QLatin1Char('%')).toUtf8()});
        }));

        rows[1].ours.push_back(timeMs([&] {
            picker->FormActivate(picker);
            for (int i = 0; i < 49; ++i)
                picker->QueryPesq1->Next();
        }));
        rows[1].raw.push_back(timeMs([&] {
            raw.steps(patientsInOrder);
            raw.steps(ExamsListStatement(), {}, 50);
        }));

        picker->FormActivate(picker);
        picker->Data->SetDate(Date()); // from code: no search
        rows[2].ours.push_back(timeMs([&] { picker->Data->setDate(fiveYearsBack); }));
        rows[2].raw.push_back(timeMs([&] {
            raw.steps(ExamsListStatement(), {}, -1, [&](sqlite3_stmt* s) {
                return fiveYearsBackIso == reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            });
        }));

        const QByteArray nf = picker->QueryPesq1nf->AsString().toUtf8();
        const QByteArray exam = DateTimeToIso(picker->QueryPesq1codigoexame->AsDateTime()).toUtf8();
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

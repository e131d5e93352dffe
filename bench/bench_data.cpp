// Data-layer figures at clinic scale, each beside the same work done with raw
// SQLite calls in the same run. Usage:
//   ulmaro-bench [--patients N] [--exams M] [--runs R] [--folder DIR]
// A database generated once in DIR is reused by later runs.
#include "database/DM.h"
#include "database/PatientSearch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "tools/DbAdmin.h"
#include "workspace/Pesq.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

const QString kExamsList = QStringLiteral(
    "select dataexame, codigoexame, nf, bddid.nome,  medico.nome, medico from eco, bddid, medico "
    "where nf = eco.codigopaciente and medico.codigo = executor order by dataexame desc");

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeMs(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

struct Raw {
    explicit Raw(const QString& file) {
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Raw() { sqlite3_close_v2(db); }
    int steps(const QString& sql, const std::vector<QByteArray>& params = {}, int limit = -1) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(s, int(i + 1), params[i].constData(), -1, SQLITE_TRANSIENT);
        int n = 0;
        while ((limit < 0 || n < limit) && sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                sqlite3_column_text(s, c);
            ++n;
        }
        sqlite3_finalize(s);
        return n;
    }
    sqlite3* db = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    int patients = 200000, exams = 5, runs = 7;
    QString folder;
    QStringList args = qapp.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--patients"))
            patients = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--exams"))
            exams = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--folder"))
            folder = args[i + 1];
    }
    QTemporaryDir temp;
    if (folder.isEmpty())
        folder = temp.filePath(QStringLiteral("bench"));
    const QString file = dbadmin::DatabaseFile(folder);
    if (!QFile::exists(file)) {
        std::printf("generating %d patients with %d exams each in %s ...\n", patients, exams,
                    qPrintable(folder));
        double ms = timeMs([&] {
            dbadmin::CreateDatabase(folder);
            dbadmin::Generate(folder, {patients, exams, 1, QDate()});
        });
        std::printf("generated in %.1f s\n", ms / 1000);
    }
    const QString config = temp.filePath(QStringLiteral("aliases.ini"));
    dbadmin::RegisterAlias(config, QStringLiteral("Orvanda2"), folder);
    qputenv("DBENGINE_CONFIG", config.toLocal8Bit());
    InstallScriptedDialogs();
    TApplication app;

    struct Row {
        const char* what;
        std::vector<double> ours, raw;
    };
    std::vector<Row> rows;
    int firstScreenRows = 0;
    for (const char* what :
         {"connect, open the patients table", "Locate by name prefix",
          "move the patients one row (exams follow)", "open the all-exams list, read 50 rows",
          "21-column search, all matching rows", "search window, a text that matches nothing",
          "search window, empty text: first screen"})
        rows.push_back(Row{what, {}, {}});
    // Beginnings of names as a user types them, one that no name has.
    const QStringList prefixes = {QStringLiteral("mar"),   QStringLiteral("JOS"),
                                  QStringLiteral("ana s"), QStringLiteral("Ri"),
                                  QStringLiteral("PEDRO"), QStringLiteral("tia"),
                                  QStringLiteral("XYZ")};
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<TDataModule1> dm;
        rows[0].ours.push_back(timeMs([&] {
            dm = std::make_unique<TDataModule1>();
            DataModule1 = dm.get();
        }));
        rows[0].raw.push_back(timeMs([&] {
            Raw raw(file);
            raw.steps(QStringLiteral(
                          "select NF, NOME, DNASC from bddid order by NOME collate nocase, NF"),
                      {}, 1);
        }));
        const QString prefix = prefixes[run % prefixes.size()];
        rows[1].ours.push_back(timeMs([&] {
            dm->TablePac->Locate(QStringLiteral("NOME"), prefix, loCaseInsensitive | loPartialKey);
        }));
        Raw raw(file);
        rows[1].raw.push_back(timeMs([&] {
            raw.steps(QStringLiteral("select NF, NOME, DNASC from bddid where NOME like ?1 order "
                                     "by NOME collate nocase, NF limit 1"),
                      {(prefix + QLatin1Char('%')).toUtf8()});
        }));
        rows[2].ours.push_back(timeMs([&] {
            dm->TablePac->Next();
            (void)dm->TableEcoEco1->AsString();
        }));
        const QByteArray nf = dm->TablePacCODIGO->AsString().toUtf8();
        rows[2].raw.push_back(timeMs([&] {
            raw.steps(QStringLiteral("select NF, NOME, DNASC from bddid where NF = ?1"), {nf});
            raw.steps(
                QStringLiteral(
                    "select * from eco where CodigoPaciente = ?1 order by CodigoPaciente, rowid"),
                {nf}, 1);
        }));
        TQuery list(nullptr, QStringLiteral("QueryPesq1"));
        list.DatabaseName = QStringLiteral("BDC");
        list.SetSQL(kExamsList);
        rows[3].ours.push_back(timeMs([&] {
            list.Open();
            for (int i = 0; i < 49; ++i)
                list.Next();
        }));
        rows[3].raw.push_back(timeMs([&] { raw.steps(kExamsList, {}, 50); }));
        const QByteArray pattern = QByteArray("%") + prefix.toUtf8() + "%";
        rows[4].ours.push_back(timeMs([&] {
            dm->QueryPesqAv->Close();
            SetPatientSearch(dm->QueryPesqAv, QString::fromUtf8(pattern));
            dm->QueryPesqAv->Open();
            dm->QueryPesqAv->RecordCount();
        }));
        const std::vector<QByteArray> patterns(kPatientSearchConditions, pattern);
        rows[4].raw.push_back(timeMs([&] { raw.steps(PatientSearchStatement(), patterns); }));

        // The window's own search, shown on the screen: a click, then what
        // the grid paints.
        TFormPesqAV window;
        FormPesqAV = &window;
        window.show();
        QApplication::processEvents();
        auto searchFor = [&](const QString& text) {
            return timeMs([&] {
                window.Edit1->setText(text);
                window.BitBtn1->click();
                window.DBGrid1->viewport()->repaint();
            });
        };
        rows[5].ours.push_back(searchFor(QStringLiteral("XYZZY")));
        rows[5].raw.push_back(timeMs([&] {
            raw.steps(PatientSearchStatement(),
                      std::vector<QByteArray>(kPatientSearchConditions, "%XYZZY%"));
        }));
        rows[6].ours.push_back(searchFor(QString()));
        firstScreenRows = window.DBGrid1->model()->rowCount();
        rows[6].raw.push_back(timeMs([&] {
            raw.steps(PatientSearchStatement(),
                      std::vector<QByteArray>(kPatientSearchConditions, "%%"), firstScreenRows);
        }));
        FormPesqAV = nullptr;
    }
    std::printf("\n%-44s %12s %12s %8s\n", "median of runs (ms)", "ulmaro", "raw sqlite", "ratio");
    for (const Row& r : rows) {
        double a = median(r.ours), b = median(r.raw);
        std::printf("%-44s %12.2f %12.2f %8.1f\n", r.what, a, b, b > 0 ? a / b : 0.0);
    }
    std::printf("rows read for the search window's first screen (empty text): %d\n",
                firstScreenRows);
    std::printf("peak memory: %.1f MiB\n", peakKb() / 1024.0);
    return 0;
}

// Data-layer figures at clinic scale, each beside the same work done with raw
// SQLite calls in the same run. Usage:
//   ulmaro-bench [--patients N] [--exams M] [--runs R] [--folder DIR]
// A database generated once in DIR is reused by later runs.
#include "bench/BenchSupport.h"
#include "database/DM.h"
#include "database/PatientSearch.h"
#include "database/Statements.h"
#include "platform/core/Component.h"
#include "platform/report/Measure.h"
#include "platform/report/PageModel.h"
#include "platform/report/Paint.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"
#include "report/Rel.h"
#include "tools/DbAdmin.h"
#include "workspace/Main.h"
#include "workspace/Pesq.h"
#include "workspace/ProgramMain.h"
#include "workspace/Resources.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

// Start-up as the program runs it, until the main window is on the screen.
double startUpMs() {
    double shownAt = 0;
    QElapsedTimer t;
    t.start();
    ProgramMain([&](const StartupStep& step) {
        if (step.name == QLatin1String("Run"))
            QTimer::singleShot(0, [&] {
                if (MainForm && MainForm->isVisible())
                    shownAt = t.nsecsElapsed() / 1e6;
                MainForm->close();
            });
    });
    ComponentRegistry::instance().Clear();
    return shownAt;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    InstallFontSubstitutions();
    LoadWorkspaceResources();
    bench::Settings settings = bench::ReadSettings(qapp.arguments());
    const int runs = settings.runs;
    QTemporaryDir temp;
    const QString file = bench::PrepareDatabase(settings, temp);
    InstallScriptedDialogs();
    bench::Row startUp{"program start-up to the main window", {}, {}};
    for (int run = 0; run < runs; ++run) {
        startUp.ours.push_back(startUpMs());
        // The same file opened and its first patient read, nothing else open.
        startUp.raw.push_back(bench::timeMs([&] {
            bench::Raw raw(file);
            raw.steps(QStringLiteral(
                          "select NF, NOME, DNASC from bddid order by NOME collate nocase, NF"),
                      {}, 1);
        }));
    }
    TApplication app;

    using bench::Raw;
    using bench::timeMs;
    std::vector<bench::Row> rows;
    int firstScreenRows = 0;
    for (const char* what :
         {"connect, open the tables (the data module)", "Locate by name prefix",
          "move the patients one row (exams follow)", "open the all-exams list, read 50 rows",
          "21-column search, all matching rows", "search window, a text that matches nothing",
          "search window, empty text: first screen", "store an edited patient (row checked first)"})
        rows.push_back(bench::Row{what, {}, {}});
    rows.push_back(bench::Row{"Locate by accented name prefix", {}, {}});
    rows.push_back(bench::Row{"the preview's first page (against Qt, warm)", {}, {}});
    bench::Row examStore{"store an edited exam (weight changed)", {}, {}};
    bench::Row examStoreAndEvents{"  the same, with the events that follow it", {}, {}};
    // Beginnings of names as a user types them, one that no name has; with accents.
    const QStringList prefixes = {QStringLiteral("mar"),   QStringLiteral("JOS"),
                                  QStringLiteral("ana s"), QStringLiteral("Ri"),
                                  QStringLiteral("PEDRO"), QStringLiteral("tia"),
                                  QStringLiteral("XYZ")};
    const QStringList accented = {QStringLiteral("JOÃO"), QStringLiteral("CONCEIÇÃO"),
                                  QStringLiteral("INÊS"), QStringLiteral("ÂNGELA")};
    for (int run = 0; run < runs; ++run) {
        // The reference opens the file while nothing else holds it open.
        rows[0].raw.push_back(timeMs([&] {
            Raw cold(file);
            cold.steps(QStringLiteral(
                           "select NF, NOME, DNASC from bddid order by NOME collate nocase, NF"),
                       {}, 1);
        }));
        std::unique_ptr<TDataModule1> dm;
        rows[0].ours.push_back(timeMs([&] {
            dm = std::make_unique<TDataModule1>();
            DataModule1 = dm.get();
        }));
        Raw raw(file);
        raw.steps(QStringLiteral("select count(*) from medico")); // a connection in use
        raw.steps(QStringLiteral("PRAGMA synchronous=FULL"));     // waits for the disk as we do
        // Positions are known once the rest of the keys is read, after the first screen.
        while (!dm->TablePac->AllRowsFetched())
            QCoreApplication::processEvents();
        for (const QString& prefix :
             {prefixes[run % prefixes.size()], accented[run % accented.size()]}) {
            bench::Row& row = prefix == accented[run % accented.size()] ? rows[8] : rows[1];
            // Seek bounds are made the same way for both: the key as typed.
            row.ours.push_back(timeMs([&] {
                dm->TablePac->Locate(QStringLiteral("NOME"), prefix,
                                     loCaseInsensitive | loPartialKey);
            }));
            // The patient found, then the first of that patient's exams, as the table shows them.
            const QByteArray nf = dm->TablePacCODIGO->AsString().toUtf8();
            row.raw.push_back(timeMs([&] {
                raw.steps(bench::NamePrefixStatement(), bench::NamePrefixBounds(prefix.toUpper()));
                raw.steps(QStringLiteral("select * from eco where CodigoPaciente = ?1 order by "
                                         "CodigoPaciente, rowid"),
                          {nf}, 1);
            }));
        }
        for (int step = 0; step < 20; ++step) {
            rows[2].ours.push_back(timeMs([&] {
                dm->TablePac->Next();
                (void)dm->TableEcoEco1->AsString();
            }));
            const QByteArray nf = dm->TablePacCODIGO->AsString().toUtf8();
            rows[2].raw.push_back(timeMs([&] {
                raw.steps(QStringLiteral("select NF, NOME, DNASC from bddid where NF = ?1"), {nf});
                raw.steps(QStringLiteral("select * from eco where CodigoPaciente = ?1 order by "
                                         "CodigoPaciente, rowid"),
                          {nf}, 1);
            }));
        }
        // An exam of today (older ones cannot be changed) with its weight
        // edited and stored, as the entry page stores it, while no list holds
        // a snapshot of the file.
        dm->TableEco->Insert();
        dm->TableEco->Post();
        for (int step = 0; step < 20; ++step) {
            // The program returns to its events after each store, as after
            // each click; what it does there for the store is counted apart.
            double stored = 0;
            examStoreAndEvents.ours.push_back(timeMs([&] {
                stored = timeMs([&] {
                    dm->TableEco->Edit();
                    dm->TableEcoPeso->SetAsInteger(3000 + run * 20 + step);
                    dm->TableEco->Post();
                });
                QCoreApplication::processEvents();
            }));
            examStore.ours.push_back(stored);
            const QByteArray weight = QByteArray::number(4000 + run * 20 + step);
            examStore.raw.push_back(timeMs([&] {
                raw.steps(
                    QStringLiteral(
                        "update eco set Peso = ?1 where rowid = (select max(rowid) from eco)"),
                    {weight});
            }));
            examStoreAndEvents.raw.push_back(examStore.raw.back());
        }

        TQuery list(nullptr, QStringLiteral("QueryPesq1"));
        list.DatabaseName = QStringLiteral("BDC");
        list.SetSQL(ExamsListStatement());
        rows[3].ours.push_back(timeMs([&] {
            list.Open();
            for (int i = 0; i < 49; ++i)
                list.Next();
        }));
        rows[3].raw.push_back(timeMs([&] { raw.steps(ExamsListStatement(), {}, 50); }));
        const QString prefix = prefixes[run % prefixes.size()];
        const QByteArray pattern = QByteArray("%") + prefix.toUtf8() + "%";
        rows[4].ours.push_back(timeMs([&] {
            dm->QueryPesqAv->Close();
            SetPatientSearch(dm->QueryPesqAv, QString::fromUtf8(pattern));
            dm->QueryPesqAv->Open();
            dm->QueryPesqAv->RecordCount();
        }));
        const std::vector<QByteArray> patterns(kPatientSearchConditions, pattern);
        rows[4].raw.push_back(timeMs([&] { raw.steps(PatientSearchStatement(), patterns); }));

        // A store compares the file's row with the one read, in one transaction;
        // both sides wait for the disk as the program does. The birth date
        // changes at every run, since a store of unchanged values writes nothing.
        const QByteArray nf = dm->TablePacCODIGO->AsString().toUtf8();
        const TDateTime birth = EncodeDate(2000, 1, 1) + run;
        rows[7].ours.push_back(timeMs([&] {
            dm->TablePac->Edit();
            dm->TablePacDNASC->SetAsDateTime(birth);
            dm->TablePac->Post();
        }));
        rows[7].raw.push_back(timeMs([&] {
            raw.steps(QStringLiteral("update bddid set DNASC = ?1 where NF = ?2"),
                      {DateTimeToIso(birth + 0.5).toUtf8(), nf});
        }));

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

        // The report of the current exam laid out and its first page painted,
        // beside Qt laying out the same text once (read by the same reader)
        // and painting the same page.
        TRelatorio report;
        Relatorio = &report;
        // A report of a page and more, shown while it is being written (not stored).
        QString text = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                                      "{\\colortbl ;\\red0\\green0\\blue128;}\\f0\\fs20 ");
        for (int paragraph = 0; paragraph < 60; ++paragraph)
            text += QStringLiteral("\\b Achado %1:\\b0  Septos interauricular e interventricular "
                                   "\\'edntegros; \\cf1 fun\\'e7\\'e3o sist\\'f3lica "
                                   "biventricular\\cf0  conservada, sem derrame peric\\'e1rdico. "
                                   "\\i Reavaliar dentro de seis meses.\\i0\\par ")
                        .arg(paragraph + 1);
        text += QLatin1Char('}');
        TQuery written(nullptr, QStringLiteral("QueryTexto"));
        written.DatabaseName = QStringLiteral("BDC");
        written.SetSQL(QStringLiteral("select :texto as Eco1"));
        written.Params.ParamByName(QStringLiteral("texto")).SetAsString(text);
        new TMemoField(&written, QStringLiteral("QueryTextoEco1"), QStringLiteral("Eco1"));
        written.Open();
        auto* shown = report.findChild<TQRDBRichText*>(QStringLiteral("QRDBRichText1"));
        shown->SetDataSet(&written);
        const QFont font = shown->Font.value_or(report.Font);

        constexpr double kDpi = 96;
        if (run == 0)
            std::printf("the report of a long text: %d pages\n",
                        static_cast<int>(report.Prepare().pages.size()));
        auto firstPage = [&] {
            const report::PreparedReport pages = report.Prepare();
            (void)report::RenderPage(pages.pages.at(0), kDpi);
        };
        // The searches above outlast the font cache: its glyphs are drawn
        // again first, so that both sides start warm.
        firstPage();
        rows[9].ours.push_back(timeMs(firstPage));
        rows[9].raw.push_back(timeMs([&] {
            QTextDocument document;
            document.documentLayout()->setPaintDevice(report::LayoutDevice());
            document.setDocumentMargin(0);
            document.setTextWidth(report::MmToLayout(shown->Width));
            document.setDefaultFont(font);
            richtext::ReadInto(&document, text, font);
            const QSizeF a4(210 * kDpi / report::kMmPerInch, 297 * kDpi / report::kMmPerInch);
            QImage page(a4.toSize(), QImage::Format_ARGB32_Premultiplied);
            page.fill(Qt::white);
            QPainter painter(&page);
            painter.scale(kDpi / report::kLayoutDpi, kDpi / report::kLayoutDpi);
            document.drawContents(&painter,
                                  QRectF(0, 0, document.textWidth(), report::MmToLayout(297)));
        }));
        Relatorio = nullptr;
    }
    std::printf("rows read for the search window's first screen (empty text): %d\n",
                firstScreenRows);
    rows.insert(rows.begin(), startUp);
    rows.push_back(examStore);
    rows.push_back(examStoreAndEvents);
    bench::PrintRows(rows);
    return 0;
}

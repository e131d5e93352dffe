/*
 * Exercises the report back ends on the exam-shaped report: PDF export, page rendering, saving and
 * loading prepared pages, the preview window, printer set-up, printer choice and printing.
 * ScriptedPrinters writes every named printer's output to one PDF file in the test folder, so
 * tests read printed pages back as text with pdftotext and skip when it is not installed. Window
 * tests queue a lambda on the event loop before a blocking call such as Preview or Print; it then
 * runs inside that call's loop, drives the window or dialog, and closes it.
 */
#include "ReportFixture.h"

#include "platform/report/Paint.h"
#include "platform/report/Preview.h"
#include "platform/report/Printer.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PrintSetupDialog.h"
#include "support/PrintedPages.h"
#include "support/PrivateCups.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <limits>
#include <map>
#include <unistd.h>

namespace {

using report::Page;
using report::PreparedReport;

// Printers as a test declares them; every printer writes a PDF file.
class ScriptedPrinters : public TQRPrinterSystem {
public:
    // The printer list the report chooses from; tests change it per case.
    QStringList names;
    QString defaultName;
    // Every printer writes to this one file, so only the last print's output is read.
    QString outputFile;
    // Mutable so the const CreatePrinter can record, in order, each printer it was asked for.
    mutable QStringList opened;
    // Called by RunSetupDialog to change the settings; its result is taken as whether the user
    // accepted.
    std::function<bool(TQRPrinterSettings&, TPrinterOrientation&)> setup;

    QStringList PrinterNames() const override { return names; }
    QString DefaultPrinterName() const override { return defaultName; }
    std::unique_ptr<QPrinter> CreatePrinter(const QString& printerName) const override {
        opened << printerName;
        // Each printer is a high-resolution PDF writer, whatever name is asked for.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(outputFile);
        return printer;
    }
    bool RunSetupDialog(TQRPrinterSettings& settings, TPrinterOrientation& orientation,
                        QWidget*) const override {
        // Without a setup function the set-up counts as cancelled.
        return setup && setup(settings, orientation);
    }
};

class BackendTest : public ReportTest {
protected:
    void SetUp() override {
        // An 80-line report text, which lays out on two pages.
        module.SetExam({5, 3500, 52, EncodeDate(2024, 11, 4), Paragraphs(80), 1});
        printers = std::make_shared<ScriptedPrinters>();
        printers->names = {QStringLiteral("First"), QStringLiteral("Second")};
        printers->defaultName = QStringLiteral("First");
        printers->outputFile = dir.filePath(QStringLiteral("printed.pdf"));
        // The report shares the pointer, so tests still reach printers to change names or read
        // what was opened.
        rep.SetPrinterSystem(printers);
    }

    // The text of a PDF, one entry per page; skips the test without pdftotext.
    QStringList PdfPages(const QString& fileName) {
        QProcess process;
        // The "-" argument sends the text to standard output, with pages separated by form feeds.
        process.start(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
        // Waits up to a minute for the tool to finish.
        process.waitForFinished(60000);
        QStringList pages =
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
        pages.removeLast(); // after the last page's form feed
        return pages;
    }
    bool HavePdfToText() const {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    }

    // Shows the preview, which returns when it closes; `user` acts on its
    // window once the preview's own loop runs.
    void PreviewWithUser(const std::function<void(TQRPreview*)>& user) {
        // Queued, so it runs only once Preview's loop handles events; if no preview window exists
        // by then, the user callback is skipped.
        QMetaObject::invokeMethod(
            qApp,
            [this, user] {
                if (TQRPreview* window = rep.PreviewWindow())
                    user(window);
            },
            Qt::QueuedConnection);
        rep.Preview();
    }

    QTemporaryDir dir;
    ExamShapedReport rep;
    std::shared_ptr<ScriptedPrinters> printers;
};

// Expands to an if without braces and must stand as a whole statement; GTEST_SKIP returns from the
// test body.
#define REQUIRE_PDFTOTEXT()                                                                        \
    if (!HavePdfToText())                                                                          \
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed"

TEST_F(BackendTest, PdfHoldsTheTextOfEveryPage) {
    REQUIRE_PDFTOTEXT();
    // Page 1 holds the patient block and the first lines; page 2 holds the last lines and the
    // signature.
    const PreparedReport pages = rep.Prepare();
    ASSERT_EQ(pages.pages.size(), 2u);
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(report::ExportPdf(pages, file));
    const QStringList text = PdfPages(file);
    ASSERT_EQ(text.size(), 2);
    // Display texts come from the field formats and OnPrint suffixes: dates as day-month-year with
    // dashes, thousands grouped with a dot.
    for (const char* expected :
         {"Nome:", "MARIA DA SILVA", "Data Nasc.:", "01-06-2024", "5 meses", "3.500 gr.", "52 cm",
          "Data de Exame:", "04-11-2024", "Ecografia abdominal", "Linha 1 do relatório."})
        EXPECT_TRUE(text[0].contains(QString::fromUtf8(expected))) << expected;
    for (const char* expected : {"Linha 80 do relatório.", "o médico", "DR. COSTA"})
        EXPECT_TRUE(text[1].contains(QString::fromUtf8(expected))) << expected;
    // The patient block prints on page 1 only.
    EXPECT_FALSE(text[1].contains(QStringLiteral("Nome:")));
    // Export returns false when the target folder does not exist.
    EXPECT_FALSE(report::ExportPdf(pages, dir.filePath(QStringLiteral("missing/folder/x.pdf"))));
}

// Every word of the text, counted over the whole PDF.
std::map<QString, int> wordCounts(const QStringList& pages) {
    std::map<QString, int> counts;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& page : pages)
        for (const QString& word : page.split(blanks, Qt::SkipEmptyParts))
            ++counts[word];
    return counts;
}

TEST_F(BackendTest, PdfHoldsEachLineOnceOnThePageWhereItShows) {
    REQUIRE_PDFTOTEXT();
    // One-line paragraphs, then one paragraph whose lines run over the page break.
    QStringList words;
    for (int i = 1; i <= 1500; ++i)
        words << QStringLiteral("w%1").arg(i);
    const struct {
        const char* name;
        QString content;
        QStringList expected; // each exactly once
    } cases[] = {
        {"paragraphs", Paragraphs(80), {}},
        {"one long paragraph", Paragraphs(30) + QLatin1Char('\n') + words.join(QLatin1Char(' ')),
         words},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module.SetExam({5, 3500, 52, EncodeDate(2024, 11, 4), c.content, 1});
        const PreparedReport pages = rep.Prepare();
        ASSERT_GE(pages.pages.size(), 2u);
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        ASSERT_TRUE(report::ExportPdf(pages, file));
        const QStringList text = PdfPages(file);
        ASSERT_EQ(text.size(), int(pages.pages.size()));
        const std::map<QString, int> counts = wordCounts(text);
        // Each word exactly once: no line of a split paragraph drawn on both sides of the break or
        // lost between them.
        for (const QString& word : c.expected)
            EXPECT_EQ(counts.count(word) ? counts.at(word) : 0, 1) << word.toStdString();
        // Numbered lines: once in the file, on the page whose slice holds them.
        const QString page1 = text[0];
        int lastOnPage1 = 0;
        for (int i = 1; i <= 80; ++i) {
            const QString line = QStringLiteral("Linha %1 do").arg(i);
            // Counts "Linha N do" over all pages; "Linha 1 do" cannot match "Linha 10 do", since
            // the space follows the number.
            const int count = QStringList(text).join(QString()).count(line);
            if (i <= (c.expected.isEmpty() ? 80 : 30)) {
                EXPECT_EQ(count, 1) << line.toStdString();
            }
            if (page1.contains(line))
                lastOnPage1 = i;
        }
        // With plain paragraphs, page 1 holds more than 40 lines and page 2 begins at the next
        // line without repeating the last one of page 1.
        if (c.expected.isEmpty()) {
            EXPECT_GT(lastOnPage1, 40);
            EXPECT_TRUE(text[1].contains(QStringLiteral("Linha %1 do").arg(lastOnPage1 + 1)));
            EXPECT_FALSE(text[1].contains(QStringLiteral("Linha %1 do").arg(lastOnPage1)));
        }
    }
}

TEST_F(BackendTest, RichTextPaintsAsItsDocumentLayoutDrawsIt) {
    // Every formatting the reader gives, in a slice that holds the whole text.
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
        "{\\colortbl ;\\red200\\green0\\blue0;\\red255\\green255\\blue0;}"
        "\\pard\\qc\\f0\\fs28\\b T\\'edtulo\\b0\\par"
        "\\pard\\qj\\li720\\fi-360\\f1\\fs20 Texto \\ul sublinhado\\ulnone , \\strike riscado"
        "\\strike0 , \\cf1 vermelho\\cf0 , \\highlight2 marcado\\highlight0 , x\\super 2"
        "\\nosupersub\\tab e um par\\'e1grafo longo que se parte em mais de uma linha "
        "\\'e0 largura do elemento.\\par\\pard\\qr fim\\par}");
    // Lays the RTF out 100 mm wide in 9 pt Arial; the same document is painted by the page item
    // and drawn by hand below.
    const auto document =
        report::LayoutRichText(rtf, QFont(QStringLiteral("Arial"), 9), 100, Qt::AlignLeft);
    const double height = report::LayoutToMm(document->size().height());
    Page page;
    // A page 120 mm wide and 20 mm taller than the text, with the item at 10,10 spanning the
    // text's full height, so one slice shows all of it.
    page.size = QSizeF(120, height + 20);
    page.items.push_back(report::RichTextItem{QStringLiteral("QRDBRichText1"),
                                              QRectF(10, 10, 100, height), 0, document,
                                              QColor(Qt::black)});
    const QImage painted = report::RenderPage(page, 150);

    // Builds the expected image by hand: same size, format and resolution, white, then the layout
    // drawn under the same transforms.
    QImage expected(painted.size(), painted.format());
    expected.setDotsPerMeterX(painted.dotsPerMeterX());
    expected.setDotsPerMeterY(painted.dotsPerMeterY());
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // At 150 dpi, 150 / 25.4 gives about 5.906 pixels per millimetre.
    const double perMm = 150 / 25.4;
    painter.scale(perMm, perMm);
    painter.translate(10, 10);
    // Scales layout-device units to millimetres, so the layout draws in millimetres under the
    // millimetre-to-pixel scale.
    painter.scale(report::kMmPerInch / report::kLayoutDpi, report::kMmPerInch / report::kLayoutDpi);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(&painter, context);
    painter.end();
    // Exact equality: the renderer must use the same transforms, hints and black text colour.
    EXPECT_EQ(painted, expected);
}

TEST_F(BackendTest, RenderedPageShowsTheRuleAndTheTexts) {
    const Page page = rep.Prepare().pages.at(0);
    const QImage image = report::RenderPage(page, 150);
    // A4 is 210 by 297 mm; at 150 dpi that is 1240.2 by 1753.9 pixels, rounded up to 1241 by 1754,
    // and at 60 dpi 496.1 by 701.6, to 497 by 702.
    EXPECT_EQ(image.size(), QSize(1241, 1754));
    EXPECT_EQ(report::RenderPage(page, 60).size(), QSize(497, 702));
    const double perMm = 150 / 25.4;
    auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    auto anyDark = [&](double leftMm, double topMm, double rightMm, double bottomMm) {
        // Scans every pixel of a rectangle given in millimetres, bounds included.
        for (int y = int(topMm * perMm); y <= int(bottomMm * perMm); ++y)
            for (int x = int(leftMm * perMm); x <= int(rightMm * perMm); ++x)
                if (dark(x, y))
                    return true;
        return false;
    };
    // The title's rule runs across the band at 61.4 mm.
    EXPECT_TRUE(dark(int(11 * perMm), int(61.42 * perMm)));
    EXPECT_TRUE(dark(int(199 * perMm), int(61.42 * perMm)));
    // Nine millimetres from the left lies in the margin, left of the band where the rule starts.
    EXPECT_FALSE(dark(int(9 * perMm), int(61.42 * perMm)));
    EXPECT_FALSE(anyDark(10, 62.5, 200, 66));       // below it, before the exam type
    EXPECT_TRUE(anyDark(20.58, 42.02, 30.9, 46.5)); // "Nome:"
    // The report text's top is 61.60 + 19.05 = 80.65 mm, the detail band's start plus the text's
    // offset.
    EXPECT_TRUE(anyDark(20.58, 80.64, 60, 84.5));   // the report text
    EXPECT_FALSE(anyDark(0, 282, 209, 296));        // footer space and margin
}

TEST_F(BackendTest, SavedPagesLoadBackAndPaintTheSame) {
    const PreparedReport pages = rep.Prepare();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(report::SavePages(pages, buffer));
    buffer.seek(0);
    const std::optional<PreparedReport> loaded = report::LoadPages(buffer);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->pages.size(), pages.pages.size());
    // The first loaded rich-text document; every slice on every page must point to that same one,
    // as the slices did before saving.
    std::shared_ptr<const QTextDocument> shared;
    for (std::size_t p = 0; p < pages.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const Page& a = pages.pages[p];
        const Page& b = loaded->pages[p];
        EXPECT_EQ(b.size, a.size);
        ASSERT_EQ(b.bands.size(), a.bands.size());
        for (std::size_t i = 0; i < a.bands.size(); ++i) {
            EXPECT_EQ(b.bands[i].band, a.bands[i].band);
            EXPECT_EQ(b.bands[i].rect, a.bands[i].rect);
            EXPECT_EQ(b.bands[i].continuation, a.bands[i].continuation);
        }
        const auto ta = a.Texts(), tb = b.Texts();
        ASSERT_EQ(tb.size(), ta.size());
        for (std::size_t i = 0; i < ta.size(); ++i) {
            EXPECT_EQ(tb[i]->element, ta[i]->element);
            EXPECT_EQ(tb[i]->text, ta[i]->text);
            EXPECT_EQ(tb[i]->rect, ta[i]->rect);
            EXPECT_EQ(tb[i]->clip, ta[i]->clip);
            EXPECT_EQ(tb[i]->font, ta[i]->font);
        }
        const auto ra = a.RichTexts(), rb = b.RichTexts();
        ASSERT_EQ(rb.size(), ra.size());
        for (std::size_t i = 0; i < ra.size(); ++i) {
            EXPECT_EQ(rb[i]->rect, ra[i]->rect);
            EXPECT_EQ(rb[i]->sourceTop, ra[i]->sourceTop);
            EXPECT_EQ(rb[i]->document->toPlainText(), ra[i]->document->toPlainText());
            if (!shared)
                shared = rb[i]->document;
            EXPECT_EQ(rb[i]->document, shared); // slices still share their document
        }
        // Both pages are rendered at 60 dpi and must give identical images.
        EXPECT_EQ(report::RenderPage(b, 60), report::RenderPage(a, 60));
    }

    // Anything else is refused.
    const QByteArray good = buffer.data();
    // Each corruption must make LoadPages return nothing: byte 0 changed, byte 5 raised, an empty
    // buffer, half the data or foreign text.
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    QByteArray newerVersion = good;
    newerVersion[5] = char(newerVersion[5] + 1);
    for (const QByteArray& bad : {QByteArray(), wrongMagic, newerVersion,
                                  good.left(good.size() / 2), QByteArray("not a report at all")}) {
        QBuffer in;
        in.setData(bad);
        in.open(QIODevice::ReadOnly);
        EXPECT_FALSE(report::LoadPages(in).has_value()) << bad.size();
    }
}

TEST_F(BackendTest, PreviewIsNotModalAndReturnsWhenItsWindowCloses) {
    QPointer<TQRPreview> seen;
    bool ran = false, visible = false, modal = true;
    int pageCount = 0;
    std::vector<int> visited;
    bool nextEnabledAtEnd = true;
    // Queued before Preview, so it runs inside the preview's own loop once the window exists.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ran = true;
            seen = rep.PreviewWindow();
            if (!seen)
                return;
            visible = seen->isVisible();
            // Counts as modal if the window is modal or any modal widget is active while it shows.
            modal = seen->isModal() || QApplication::activeModalWidget() != nullptr;
            pageCount = seen->PageCount();
            visited.push_back(seen->CurrentPage());
            for (const char* action :
                 {"actionNextPage", "actionNextPage", "actionPriorPage", "actionLastPage"}) {
                seen->findChild<QAction*>(QString::fromLatin1(action))->trigger();
                visited.push_back(seen->CurrentPage());
            }
            nextEnabledAtEnd =
                seen->findChild<QAction*>(QStringLiteral("actionNextPage"))->isEnabled();
            const int zoom = seen->Zoom();
            seen->findChild<QAction*>(QStringLiteral("actionZoomIn"))->trigger();
            EXPECT_GT(seen->Zoom(), zoom);
            // Closing the window ends Preview's loop, so rep.Preview() returns after this lambda.
            seen->findChild<QAction*>(QStringLiteral("actionClose"))->trigger();
        },
        Qt::QueuedConnection);
    rep.Preview();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(modal);
    EXPECT_EQ(pageCount, 2);
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 1, 0, 1}));
    EXPECT_FALSE(nextEnabledAtEnd);
    // The QPointer turns null once the window is deleted, so the preview deletes its window before
    // returning.
    EXPECT_TRUE(seen.isNull()); // the window is gone once the call returns
    EXPECT_EQ(rep.PreviewWindow(), nullptr);
}

TEST_F(BackendTest, PrinterSetupInThePreviewStaysWithTheReport) {
    printers->setup = [](TQRPrinterSettings& settings, TPrinterOrientation& orientation) {
        settings.PrinterName = QStringLiteral("Second");
        settings.Copies = 3;
        settings.FirstPage = 2;
        settings.LastPage = 2;
        orientation = TPrinterOrientation::poLandscape;
        return true;
    };
    // The set-up action reaches printers->setup through RunSetupDialog; closing then ends the
    // preview.
    PreviewWithUser([&](TQRPreview* window) {
        window->findChild<QAction*>(QStringLiteral("actionPrinterSetup"))->trigger();
        window->close();
    });
    EXPECT_EQ(rep.PrinterSettings.PrinterName, QStringLiteral("Second"));
    EXPECT_EQ(rep.PrinterSettings.Copies, 3);
    EXPECT_EQ(rep.PrinterSettings.FirstPage, 2);
    EXPECT_EQ(rep.PrinterSettings.LastPage, 2);
    EXPECT_EQ(rep.Page.Orientation, TPrinterOrientation::poLandscape);
    // Landscape A4 is 297 by 210 mm.
    EXPECT_EQ(rep.Prepare().pages.at(0).size, QSizeF(297, 210)); // later runs use it

    // A cancelled set-up changes nothing.
    printers->setup = [](TQRPrinterSettings& settings, TPrinterOrientation&) {
        settings.Copies = 9;
        return false;
    };
    EXPECT_FALSE(rep.PrinterSetup());
    EXPECT_EQ(rep.PrinterSettings.Copies, 3);
}

// Which laid-out page each printed page shows: the one whose lines end where
// the printed page's do.
std::vector<int> PagesShown(const QList<QImage>& printed, const report::PreparedReport& laidOut,
                            int dpi) {
    // Renders each laid-out page at the same dpi and keeps its LineEnds, to compare with each
    // printed image.
    std::vector<std::vector<int>> ours;
    for (const Page& page : laidOut.pages)
        ours.push_back(LineEnds(report::RenderPage(page, dpi)));
    std::vector<int> shown;
    for (const QImage& image : printed) {
        const std::vector<int> ends = LineEnds(image);
        int best = -1, bestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < static_cast<int>(ours.size()); ++i) {
            // Only pages with as many lines compete; their distance is the largest gap between
            // matching line ends. On equal distances the earlier page is kept.
            if (ours[i].size() != ends.size())
                continue;
            int distance = 0;
            for (std::size_t line = 0; line < ends.size(); ++line)
                distance = std::max(distance, std::abs(ours[i][line] - ends[line]));
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        // Glyphs come out a little heavier through the print filters.
        shown.push_back(bestDistance <= dpi / 10 ? best : -1);
    }
    return shown;
}

// The set-up the preview offers is the program's own, with a page range; its
// choices reach the job on the system's printer.
TEST_F(BackendTest, ThePreviewsSetUpSendsTheChosenCopiesAndPagesToThePrinter) {
    REQUIRE_PDFTOTEXT(); // poppler-utils draw the printed pages too
    if (geteuid() != 0)
        GTEST_SKIP() << "a private CUPS scheduler with a cups-pdf queue needs root";
    // Lines of lengths that differ from page to page.
    QStringList lines;
    for (int i = 1; i <= 220; ++i)
        lines << QStringLiteral("Linha %1 %2")
                     .arg(i)
                     .arg(QString((i * 7) % 13 * 3, QLatin1Char('m')));
    module.SetExam({5, 3500, 52, EncodeDate(2024, 11, 4), lines.join(QLatin1Char('\n')), 1});
    rep.ShowProgress = false;
    const report::PreparedReport laidOut = rep.Prepare();
    // At least four pages, so pages 2 and 3 are inner pages, each with other pages around it.
    ASSERT_GE(laidOut.pages.size(), 4u);
    // Each page is told from the others.
    QList<QImage> drawn;
    std::vector<int> each;
    for (const Page& page : laidOut.pages) {
        each.push_back(static_cast<int>(drawn.size()));
        drawn << report::RenderPage(page, 100);
    }
    // Rendered at the same dpi, every page must be found as itself, index for index, before
    // printed pages are judged.
    ASSERT_EQ(PagesShown(drawn, laidOut, 100), each);

    PrivateCups cups(true);
    ASSERT_TRUE(cups.Started()) << cups.Error().toStdString();
    // The report goes back to the platform's own printer system, so the job reaches the system's
    // queue.
    rep.SetPrinterSystem(std::make_shared<TQRPrinterSystem>());
    SetDialogService(nullptr); // the set-up on the screen
    QStringList choices;
    bool ours = false;
    PreviewWithUser([&](TQRPreview* window) {
        // Queued from inside the preview's loop, so it runs once the set-up dialog's modal loop
        // starts.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                ours = qobject_cast<TPrintSetupDialog*>(dialog) != nullptr;
                auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("Copies"));
                auto* some = dialog->findChild<QRadioButton*>(QStringLiteral("SomePages"));
                auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("FromPage"));
                auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("ToPage"));
                auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OkButton"));
                // If anything is missing, the dialog is rejected so the preview is not left
                // waiting on it.
                if (!ours || !copies || !some || !from || !to || !ok) {
                    ADD_FAILURE() << "not the program's set-up with a page range";
                    dialog->reject();
                    return;
                }
                for (QRadioButton* choice : dialog->findChildren<QRadioButton*>())
                    choices << choice->text();
                choices << dialog->findChild<QGroupBox*>(QStringLiteral("PageRange"))->title();
                // The page range fields stay disabled until "some pages" is chosen.
                EXPECT_FALSE(from->isEnabled());
                // Focus, select all, then type, as a user replacing a spin box value would.
                const auto retype = [](QSpinBox* spin, const char* text) {
                    spin->setFocus();
                    spin->selectAll();
                    QTest::keyClicks(spin, QString::fromLatin1(text));
                };
                retype(copies, "2");
                QTest::mouseClick(some, Qt::LeftButton);
                EXPECT_TRUE(from->isEnabled());
                retype(from, "2");
                retype(to, "3");
                QTest::mouseClick(ok, Qt::LeftButton);
            },
            Qt::QueuedConnection);
        // The set-up runs first, then printing with its choices, then the preview closes.
        window->findChild<QAction*>(QStringLiteral("actionPrinterSetup"))->trigger();
        window->findChild<QAction*>(QStringLiteral("actionPrint"))->trigger();
        window->close();
    });
    EXPECT_TRUE(ours);
    // The radio buttons' texts in child order, then the page-range group's title.
    EXPECT_EQ(choices, QStringList({QStringLiteral("&Vertical"), QStringLiteral("&Horizontal"),
                                    QStringLiteral("Tod&as"), QStringLiteral("&De:"),
                                    QStringLiteral("Páginas")}));
    // The choices stay with the report.
    EXPECT_EQ(rep.PrinterSettings.Copies, 2);
    EXPECT_EQ(rep.PrinterSettings.FirstPage, 2);
    EXPECT_EQ(rep.PrinterSettings.LastPage, 3);
    // The stored printer becomes the system printer the job went to.
    EXPECT_EQ(rep.PrinterSettings.PrinterName, QStringLiteral("PDF"));

    const QStringList pdfs = cups.WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1);
    // Pages 2 and 3, twice.
    EXPECT_EQ(PagesShown(RasterizePdfPages(pdfs.front(), 100), laidOut, 100),
              (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(BackendTest, PreviewLoadsSavedPages) {
    const QString file = dir.filePath(QStringLiteral("pages.qrp"));
    // The first preview holds the 80-line exam's two pages and saves them.
    TQRPreview first(&rep, rep.Prepare());
    ASSERT_TRUE(first.SaveToFile(file));
    // A short text lays out on one page, so a load that works visibly changes the count.
    module.SetExam({5, 3500, 52, EncodeDate(2024, 11, 4), QStringLiteral("curto"), 1});
    TQRPreview second(&rep, rep.Prepare());
    EXPECT_EQ(second.PageCount(), 1);
    // A failed load leaves the shown pages as they were.
    EXPECT_FALSE(second.LoadFromFile(dir.filePath(QStringLiteral("none.qrp"))));
    EXPECT_EQ(second.PageCount(), 1);
    // A good load replaces the pages and returns to the first one.
    ASSERT_TRUE(second.LoadFromFile(file));
    EXPECT_EQ(second.PageCount(), 2);
    EXPECT_EQ(second.CurrentPage(), 0);
    EXPECT_EQ(report::RenderPage(second.Pages().pages[1], 30),
              report::RenderPage(first.Pages().pages[1], 30));
}

TEST_F(BackendTest, PreviewShowsEveryCommandAndSavesUnderTheReportExtension) {
    QStringList hidden;
    bool extensionShown = true;
    bool dialogSeen = false;
    PreviewWithUser([&](TQRPreview* window) {
        // Waits until the window is shown, so the buttons' visibility can be trusted.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("PreviewToolBar"));
        // An action counts as hidden when it has no button or its button is not visible.
        for (QAction* action : toolbar->actions()) {
            QWidget* button = toolbar->widgetForAction(action);
            if (!action->isSeparator() && (!button || !button->isVisible()))
                hidden << action->text();
        }
        // The toolbar's extension button shows only when some actions don't fit.
        auto* extension = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        extensionShown = extension && extension->isVisible();

        // The user saves the pages as "rep1", without an extension.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // Runs once the save dialog's modal loop starts; any other modal widget is left
                // alone.
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!files)
                    return;
                dialogSeen = true;
                files->setDirectory(dir.path());
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QTest::keyClicks(name, QStringLiteral("rep1"));
                QTest::keyClick(name, Qt::Key_Return);
            },
            Qt::QueuedConnection);
        window->findChild<QAction*>(QStringLiteral("actionSave"))->trigger();
        window->close();
    });
    EXPECT_EQ(hidden, QStringList());
    EXPECT_FALSE(extensionShown);
    EXPECT_TRUE(dialogSeen);
    // A name given without extension is saved with .qrp added.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("rep1.qrp"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("rep1"))));
}

// The user opens a file that holds no report pages, then saves into a
// folder that is not there: each failure is told, and the pages stay.
TEST_F(BackendTest, PreviewTellsFailedLoadsAndSaves) {
    // Message boxes are recorded rather than shown; the test reads them through Boxes after the
    // preview closes.
    ScriptedDialogs& dialogs = InstallScriptedDialogs();
    const QString broken = dir.filePath(QStringLiteral("broken.qrp"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not pages");
    }
    const QString unreachable = dir.filePath(QStringLiteral("missing/rep1"));
    // Queued before the action that opens the file dialog, so it runs in the dialog's modal loop
    // and answers it.
    auto answerFileDialog = [](const QString& path) {
        QMetaObject::invokeMethod(
            qApp,
            [path] {
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!files)
                    return;
                // Chosen as a click in the list and "Open"/"Save" would.
                files->selectFile(path);
                QMetaObject::invokeMethod(files, "accept");
            },
            Qt::QueuedConnection);
    };
    int pages = 0;
    PreviewWithUser([&](TQRPreview* window) {
        answerFileDialog(broken);
        window->findChild<QAction*>(QStringLiteral("actionOpen"))->trigger();
        answerFileDialog(unreachable);
        window->findChild<QAction*>(QStringLiteral("actionSave"))->trigger();
        // Both failures leave the two pages in the preview.
        pages = window->PageCount();
        window->close();
    });
    const std::vector<ScriptedDialogs::Record> boxes = dialogs.Boxes();
    // Removes the scripted dialogs before any assertion, so a failed ASSERT cannot leave them in
    // place for later tests.
    SetDialogService(nullptr);

    EXPECT_EQ(pages, 2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, DialogKind::Error);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Não foi possível abrir o relatório \"%1\": não existe, não se "
                             "consegue ler ou não é um ficheiro de páginas de relatório.")
                  .arg(broken));
    EXPECT_EQ(boxes[1].kind, DialogKind::Error);
    // The save error names the chosen path with .qrp added.
    EXPECT_EQ(
        boxes[1].text,
        QStringLiteral("Não foi possível gravar o relatório em \"%1.qrp\".").arg(unreachable));
}

// The platform's texts reach the user in Portuguese.
TEST_F(BackendTest, PreviewSpeaksPortuguese) {
    TQRPreview window(&rep, rep.Prepare());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Pré-visualização"));
    QStringList commands;
    for (QAction* action : window.findChild<QToolBar*>()->actions())
        if (!action->isSeparator())
            commands << action->text();
    EXPECT_EQ(commands, QStringList({"Página inteira", "Ampliar", "Reduzir", "Primeira página",
                                     "Página anterior", "Página seguinte", "Última página",
                                     "Configurar impressora", "Imprimir", "Gravar relatório",
                                     "Abrir relatório", "Fechar"}));
    // The status shows the current page, the page count and the zoom.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("PreviewStatus"))->text(),
              QStringLiteral("Página 1 de 2  -  100%"));
}

TEST_F(BackendTest, PrintWithoutAnyPrinterDoesNothing) {
    printers->names.clear();
    printers->defaultName.clear();
    int events = 0;
    // Wraps the doctor label's OnPrint to count calls, since any layout prints the signature block
    // and calls it.
    auto original = rep.doctor->OnPrint;
    rep.doctor->OnPrint = [&](QObject* sender, QString& value) {
        ++events;
        original(sender, value);
    };
    const int windows = QApplication::topLevelWidgets().size();
    rep.Print();
    EXPECT_TRUE(printers->opened.isEmpty());
    EXPECT_EQ(events, 0); // not even laid out
    // No window, not even a progress or error dialog, is left open.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    EXPECT_FALSE(QFile::exists(printers->outputFile));
}

// Expected: the stored name if listed, else the default if listed, else the first printer; with no
// printers, no name at all.
TEST_F(BackendTest, PrintersResolveToTheStoredThenTheDefaultPrinter) {
    const struct {
        QStringList names;
        const char *defaultName, *stored, *expected;
    } cases[] = {
        {{"First", "Second"}, "First", "", "First"},
        {{"First", "Second"}, "First", "Second", "Second"},
        {{"First", "Second"}, "Second", "Gone", "Second"},
        {{"First", "Second"}, "", "", "First"},
        {{}, "First", "First", ""},
    };
    for (const auto& c : cases) {
        printers->names = c.names;
        printers->defaultName = QString::fromLatin1(c.defaultName);
        EXPECT_EQ(printers->ResolvePrinterName(QString::fromLatin1(c.stored)),
                  QString::fromLatin1(c.expected))
            << c.stored;
    }
}

TEST_F(BackendTest, PrintGoesToTheReportsPrinterWithAProgressWindow) {
    REQUIRE_PDFTOTEXT();
    rep.PrinterSettings.PrinterName = QStringLiteral("Second");
    bool progressShown = false;
    // Runs in Print's loop and notes whether a progress dialog is visible at that moment.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(widget))
                    progressShown = progressShown || progress->isVisible();
        },
        Qt::QueuedConnection);
    rep.Print();
    // Only the stored printer was opened, and only once.
    EXPECT_EQ(printers->opened, QStringList{QStringLiteral("Second")});
    EXPECT_TRUE(progressShown);
    const QStringList pages = PdfPages(printers->outputFile);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("MARIA DA SILVA")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("DR. COSTA")));
}

TEST_F(BackendTest, PrintHonoursPageRangeAndCopies) {
    REQUIRE_PDFTOTEXT();
    rep.PrinterSettings.FirstPage = 2;
    rep.PrinterSettings.LastPage = 2;
    rep.PrinterSettings.Copies = 2; // a PDF printer cannot make copies: pages repeat
    rep.Print();
    const QStringList pages = PdfPages(printers->outputFile);
    // Page 2 printed twice; page 1 never.
    ASSERT_EQ(pages.size(), 2);
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("DR. COSTA")));
        EXPECT_FALSE(page.contains(QStringLiteral("MARIA DA SILVA")));
    }
}

TEST_F(BackendTest, CancelInTheProgressWindowStopsPrinting) {
    REQUIRE_PDFTOTEXT();
    // Cancels the progress window as soon as Print's loop runs.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(widget))
                    progress->cancel();
        },
        Qt::QueuedConnection);
    rep.Print();
    // The PDF holds one page of the two.
    EXPECT_EQ(PdfPages(printers->outputFile).size(), 1);
}

} // namespace

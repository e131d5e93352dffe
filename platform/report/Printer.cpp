/*
 * Turns a report's laid-out pages into a print job and keeps the report's printer choices.
 * TQRPrinterSystem lists printers, builds a QPrinter and runs the set-up dialog, and
 * ResolvePrinterName picks the printer to use. PrintPrepared resolves that printer and has
 * ConfigurePrinter apply paper, copies, duplex and bin. PagesInRange turns the 1-based range into
 * 0-based indexes, and PrintPages paints them through PaintPage, reporting progress after every
 * page. RunPrinterSetup works on copies of the report's settings and orientation, and writes them
 * back only when the dialog is accepted.
 */
#include "platform/report/Printer.h"

#include "platform/report/Paint.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <algorithm>

QStringList TQRPrinterSystem::PrinterNames() const {
    return QPrinterInfo::availablePrinterNames();
}

QString TQRPrinterSystem::DefaultPrinterName() const {
    return QPrinterInfo::defaultPrinterName();
}

std::unique_ptr<QPrinter> TQRPrinterSystem::CreatePrinter(const QString& printerName) const {
    return std::make_unique<QPrinter>(QPrinterInfo::printerInfo(printerName),
                                      QPrinter::HighResolution);
}

bool TQRPrinterSystem::RunSetupDialog(TQRPrinterSettings& settings,
                                      TPrinterOrientation& orientation, QWidget*) const {
    const QString name = ResolvePrinterName(settings.PrinterName);
    // The dialog's printer is seeded from the stored settings so that it opens showing them.
    QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    printer.setCopyCount(std::max(1, settings.Copies));
    printer.setPageOrientation(orientation == TPrinterOrientation::poLandscape
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    printer.setDuplex(settings.Duplex ? QPrinter::DuplexLongSide : QPrinter::DuplexNone);
    // Either end set means a range: FirstPage 0 and LastPage 5 give pages 1 to 5; FirstPage 3 and
    // LastPage 0 give 3 to max(3, 0) = 3.
    if (settings.FirstPage > 0 || settings.LastPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(std::max(1, settings.FirstPage),
                          std::max(settings.FirstPage, settings.LastPage));
    }
    // The program's own set-up, in its own language, with the page range
    // that the report keeps.
    if (!Dialogs().ExecutePrintDialog(&printer, true))
        return false;
    settings.PrinterName = printer.printerName();
    settings.Copies = printer.copyCount();
    settings.Duplex = printer.duplex() != QPrinter::DuplexNone;
    if (printer.printRange() == QPrinter::PageRange) {
        settings.FirstPage = printer.fromPage();
        settings.LastPage = printer.toPage();
    } else {
        // Any choice other than a page range means every page, stored as 0 on both ends.
        settings.FirstPage = settings.LastPage = 0;
    }
    orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                      ? TPrinterOrientation::poLandscape
                      : TPrinterOrientation::poPortrait;
    return true;
}

QString TQRPrinterSystem::ResolvePrinterName(const QString& stored) const {
    const QStringList names = PrinterNames();
    if (names.isEmpty())
        return QString();
    if (!stored.isEmpty() && names.contains(stored))
        return stored;
    const QString fallback = DefaultPrinterName();
    // The default name is checked against the list too, so a default that is empty or not listed
    // still yields an installed printer.
    return names.contains(fallback) ? fallback : names.front();
}

namespace report {

namespace {

// Auto, and any value outside the listed cases, falls through to QPrinter::Auto.
QPrinter::PaperSource paperSourceOf(TQRBin bin) {
    switch (bin) {
    case TQRBin::Upper:
        return QPrinter::Upper;
    case TQRBin::Lower:
        return QPrinter::Lower;
    case TQRBin::Middle:
        return QPrinter::Middle;
    case TQRBin::Manual:
        return QPrinter::Manual;
    case TQRBin::Envelope:
        return QPrinter::Envelope;
    case TQRBin::Tractor:
        return QPrinter::Tractor;
    case TQRBin::LargeCapacity:
        return QPrinter::LargeCapacity;
    case TQRBin::Cassette:
        return QPrinter::Cassette;
    case TQRBin::Auto:
        break;
    }
    return QPrinter::Auto;
}

} // namespace

void ConfigurePrinter(QPrinter& printer, const TQRPrinterSettings& settings, const QSizeF& paperMm,
                      const QString& title) {
    // Pages are painted from the paper's corner; the printer adds no margin.
    printer.setFullPage(true);
    // The paper size comes with the orientation already applied; Qt wants the portrait size plus
    // an orientation. For example, 297 x 210 is landscape, so the page size becomes 210 x 297. A
    // square sheet counts as portrait.
    const bool landscape = paperMm.width() > paperMm.height();
    const QSizeF portrait = landscape ? paperMm.transposed() : paperMm;
    // FuzzyMatch lets a size close to a standard one take that standard's page size; the margins
    // are zero to match the full-page painting.
    printer.setPageLayout(
        QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    printer.setCopyCount(std::max(1, settings.Copies));
    printer.setDuplex(settings.Duplex ? QPrinter::DuplexLongSide : QPrinter::DuplexNone);
    printer.setPaperSource(paperSourceOf(settings.OutputBin));
    printer.setDocName(title);
}

// With 10 pages: 0 and 0 give indexes 0..9, 3 and 5 give 2, 3, 4, and a last page of 20 is clipped
// to 10. A first page after the last gives no indexes.
std::vector<int> PagesInRange(int pageCount, int firstPage, int lastPage) {
    const int first = std::max(1, firstPage);
    const int last = lastPage > 0 ? std::min(lastPage, pageCount) : pageCount;
    std::vector<int> indexes;
    for (int page = first; page <= last; ++page)
        indexes.push_back(page - 1);
    return indexes;
}

int PrintPages(const PreparedReport& pages, QPrinter& printer, const std::vector<int>& indexes,
               int copies, const PageProgress& progress) {
    if (indexes.empty())
        return 0;
    // When the printer makes copies itself (ConfigurePrinter set its copy count), one pass is
    // enough. Otherwise the pages repeat per copy: 3 pages and 2 copies print 1, 2, 3, 1, 2, 3,
    // for a total of 6.
    const int rounds = printer.supportsMultipleCopies() ? 1 : std::max(1, copies);
    QPainter painter;
    // If painting cannot begin on the printer, nothing is printed and 0 is returned.
    if (!painter.begin(&printer))
        return 0;
    // Each page is painted over the whole paper in device pixels, matching the full-page layout.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const int total = static_cast<int>(indexes.size()) * rounds;
    int printed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int index : indexes) {
            // Indexes outside the pages are skipped and not counted as printed, although the total
            // still includes them.
            if (index < 0 || index >= static_cast<int>(pages.pages.size()))
                continue;
            // A new page is started only between pages, so the job never begins with a blank
            // sheet.
            if (printed > 0)
                printer.newPage();
            PaintPage(pages.pages[index], painter, QRectF(0, 0, paper.width(), paper.height()));
            ++printed;
            // A false answer stops the job after the page just painted; the pages painted so far
            // are counted.
            if (progress && !progress(printed, total)) {
                painter.end();
                return printed;
            }
        }
    }
    painter.end();
    return printed;
}

void PrintReport(TQuickRep& report) {
    // The printer is checked before Prepare so that no layout is done when no printer is
    // installed.
    if (report.PrinterSystem().ResolvePrinterName(report.PrinterSettings.PrinterName).isEmpty())
        return;
    PrintPrepared(report, report.Prepare());
}

void PrintPrepared(TQuickRep& report, const PreparedReport& pages) {
    const TQRPrinterSettings& settings = report.PrinterSettings;
    const TQRPrinterSystem& printers = report.PrinterSystem();
    const QString printerName = printers.ResolvePrinterName(settings.PrinterName);
    if (printerName.isEmpty() || pages.pages.empty())
        return;
    std::unique_ptr<QPrinter> printer = printers.CreatePrinter(printerName);
    if (!printer)
        return;
    // The first page's size sets the paper for the whole job.
    ConfigurePrinter(*printer, settings, pages.pages.front().size, pages.title);
    const std::vector<int> indexes =
        PagesInRange(static_cast<int>(pages.pages.size()), settings.FirstPage, settings.LastPage);

    std::unique_ptr<QProgressDialog> progress;
    if (report.ShowProgress) {
        // The maximum starts at the page count; the callback raises it to the total, which
        // includes repeated copies.
        progress = std::make_unique<QProgressDialog>(
            QCoreApplication::translate("TQRPrinterSystem", "Printing..."),
            QCoreApplication::translate("TQRPrinterSystem", "Cancel"), 0,
            static_cast<int>(indexes.size()));
        progress->setWindowTitle(pages.title.isEmpty()
                                     ? QCoreApplication::translate("TQRPrinterSystem", "Printing")
                                     : pages.title);
        // Auto close and reset are off, so the dialog stays at its last value until the unique_ptr
        // destroys it when this function returns.
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->show();
        // Lets the dialog appear before the first page is painted.
        QCoreApplication::processEvents();
    }
    // The number of pages printed is not used here.
    PrintPages(pages, *printer, indexes, settings.Copies, [&progress](int printed, int total) {
        if (!progress)
            return true;
        progress->setMaximum(total);
        progress->setValue(printed);
        progress->setLabelText(
            QCoreApplication::translate("TQRPrinterSystem", "Printing page %1 of %2")
                .arg(printed)
                .arg(total));
        // Lets the cancel button be pressed between pages.
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    });
}

bool RunPrinterSetup(TQuickRep& report, QWidget* parent) {
    // Copies, so that a cancelled dialog leaves the report's settings and orientation unchanged.
    TQRPrinterSettings settings = report.PrinterSettings;
    TPrinterOrientation orientation = report.Page.Orientation;
    if (!report.PrinterSystem().RunSetupDialog(settings, orientation, parent))
        return false;
    report.PrinterSettings = settings;
    report.Page.Orientation = orientation;
    return true;
}

} // namespace report

#pragma once

#include "platform/report/PageModel.h"
#include "platform/report/Report.h"

#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// How a report finds, opens and sets up printers. The base class asks the
// system; tests derive from it to script printers and the set-up dialog.
class TQRPrinterSystem {
public:
    virtual ~TQRPrinterSystem() = default;

    virtual QStringList PrinterNames() const;
    virtual QString DefaultPrinterName() const;
    virtual std::unique_ptr<QPrinter> CreatePrinter(const QString& printerName) const;
    // Shows the printer set-up for these settings; true when the user accepts
    // (the settings then hold the choices).
    virtual bool RunSetupDialog(TQRPrinterSettings& settings, TPrinterOrientation& orientation,
                                QWidget* parent) const;

    // The stored printer when it is installed, else the default one, else
    // the first installed; empty when there is none.
    QString ResolvePrinterName(const QString& stored) const;
};

namespace report {

// Lays out and prints on the report's printer, with a progress window
// unless the report turns it off. Without any printer installed it does
// nothing and says nothing.
void PrintReport(TQuickRep& report);
// Prints pages already laid out (the preview's print command).
void PrintPrepared(TQuickRep& report, const PreparedReport& pages);
// The printer set-up; its choices stay with the report. True when accepted.
bool RunPrinterSetup(TQuickRep& report, QWidget* parent);

// Called after each page; returning false stops the job.
using PageProgress = std::function<bool(int printed, int total)>;

// Applies the report's printer settings and the pages' paper to `printer`.
void ConfigurePrinter(QPrinter& printer, const TQRPrinterSettings& settings, const QSizeF& paperMm,
                      const QString& title);
// The 0-based indexes of the pages the settings' page range selects.
std::vector<int> PagesInRange(int pageCount, int firstPage, int lastPage);
// Paints the pages on a configured printer, once per copy the printer cannot
// make itself. Returns the number of pages painted.
int PrintPages(const PreparedReport& pages, QPrinter& printer, const std::vector<int>& indexes,
               int copies, const PageProgress& progress = {});

} // namespace report

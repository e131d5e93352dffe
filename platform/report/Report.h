#pragma once

#include "platform/core/Component.h"
#include "platform/report/PageModel.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

class TDataSet;
class TQuickRep;
class TQRBand;
class TQRPreview;
class TQRPrinterSystem;

// A band report: bands (title, page header, one detail band a row, page
// footer, child bands) hold printed elements at fixed places and are laid
// out down the pages. Every length is in millimetres; frame widths are in
// points.

enum class TQRBandType { rbTitle, rbPageHeader, rbDetail, rbPageFooter, rbChild };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TQRPaperSize { A3, A4, A5, Letter, Legal, Custom };
enum class TPrinterOrientation { poPortrait, poLandscape };
enum class TQRBin {
    Auto,
    Upper,
    Lower,
    Middle,
    Manual,
    Envelope,
    Tractor,
    LargeCapacity,
    Cassette
};

enum TQROption {
    FirstPageHeader = 0x1, // the page header prints on the first page too
    LastPageFooter = 0x2,  // the page footer prints on the last page too
};
using TQROptions = int;

struct TQRFrame {
    QColor Color = Qt::black;
    double Width = 1.0; // points
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
};

struct TQRPage {
    TQRPaperSize PaperSize = TQRPaperSize::A4;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    double Width = 210.0;  // portrait width of a Custom paper
    double Length = 297.0; // portrait length of a Custom paper
    double TopMargin = 10.0;
    double BottomMargin = 10.0;
    double LeftMargin = 10.0;
    double RightMargin = 10.0;
    int Columns = 1;
    double ColumnSpace = 0.0;

    // The paper as it lies for the chosen orientation.
    QSizeF PaperSizeMm() const;
};

struct TQRPrinterSettings {
    QString PrinterName; // empty: the system's default printer
    int Copies = 1;
    bool Duplex = false;
    int FirstPage = 0; // 1-based; 0 on both ends prints every page
    int LastPage = 0;
    TQRBin OutputBin = TQRBin::Auto;
};

// The data set and field an element prints, bound directly or by qualified
// component name ("DataModule1.TablePac").
class TQRDataBinding {
public:
    explicit TQRDataBinding(QObject* holder);
    TDataSet* DataSet() const;
    void SetDataSet(TDataSet* dataSet) { binding_.SetObject(dataSet); }
    void SetDataSetName(const QString& qualifiedName);
    QString DataSetName() const { return binding_.Name(); }

private:
    QPointer<QObject> dataSet_;
    QualifiedBinding<TDataSet> binding_;
};

// Anything placed on a band; its position is measured from the band's top-left.
class TQRPrintable : public TComponent {
    Q_OBJECT
public:
    TQRPrintable(TQRBand* band, const QString& name);

    TQRBand* Band() const;
    void SetBounds(double left, double top, double width, double height);

    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool AlignToBand = false;
    bool AutoStretch = false;
    bool Transparent = false;
    QColor Color = Qt::white;
    std::optional<QFont> Font;       // unset: the report's font
    std::optional<QColor> FontColor; // unset: the report's font colour
};

class TQRCustomLabel;
// Raised with the element's text for the run, only when it is not empty; the
// handler may replace the text, and the replacement is what is laid out.
using TQRLabelOnPrintEvent = std::function<void(QObject* sender, QString& value)>;

class TQRCustomLabel : public TQRPrintable {
    Q_OBJECT
public:
    using TQRPrintable::TQRPrintable;

    // The element's text for a run, before the print event.
    virtual QString RunText() const = 0;

    bool AutoSize = true;
    bool WordWrap = true;
    TQRLabelOnPrintEvent OnPrint;
};

class TQRLabel : public TQRCustomLabel {
    Q_OBJECT
public:
    TQRLabel(TQRBand* band, const QString& name);
    QString RunText() const override { return Caption; }

    QString Caption; // never changed by a run
};

// The display text of a field of the current row.
class TQRDBText : public TQRCustomLabel, public TQRDataBinding {
    Q_OBJECT
public:
    TQRDBText(TQRBand* band, const QString& name);
    QString RunText() const override;

    QString DataField;
};

// A memo field of the current row laid out as rich text; content that is
// not RTF prints as plain text in the element's font.
class TQRDBRichText : public TQRPrintable, public TQRDataBinding {
    Q_OBJECT
public:
    TQRDBRichText(TQRBand* band, const QString& name);
    QString RunContent() const;

    QString DataField;
};

class TQRBand : public TComponent {
    Q_OBJECT
public:
    TQRBand(TQuickRep* report, const QString& name, TQRBandType type);

    TQuickRep* Report() const;
    QList<TQRPrintable*> Elements() const;

    TQRBandType BandType;
    double Height = 0;
    QColor Color = Qt::white;
    TQRFrame Frame; // drawn inside the band
    bool Enabled = true;
};

// Prints right after its parent band, each time the parent prints; moves to
// the next page whole when it does not fit.
class TQRChildBand : public TQRBand {
    Q_OBJECT
public:
    TQRChildBand(TQuickRep* report, const QString& name);

    QPointer<TQRBand> ParentBand;
};

class TQuickRep : public TComponent, public TQRDataBinding {
    Q_OBJECT
public:
    explicit TQuickRep(QObject* owner = nullptr, const QString& name = QString());
    ~TQuickRep() override;

    // The detail bands print once per row of the data set, which a run moves
    // from first to last; without one they print once when PrintIfEmpty is on.

    QList<TQRBand*> Bands() const;

    // Lays the report out from the current rows.
    report::PreparedReport Prepare();
    // What a form asks of its report; the printing and preview backends
    // carry it out (report::PrintReport, report::PreviewReport, ...).
    void Print();
    void Preview();
    void PrintPrepared(const report::PreparedReport& pages);
    bool PrinterSetup(QWidget* parent = nullptr);

    // The open preview window, if any; the report closes it when destroyed.
    TQRPreview* PreviewWindow() const;
    void SetPreviewWindow(TQRPreview* window);
    TQRPrinterSystem& PrinterSystem() const { return *printers_; }
    void SetPrinterSystem(std::shared_ptr<TQRPrinterSystem> printers);

    TQRPage Page;
    TQRPrinterSettings PrinterSettings;
    TQROptions Options = 0;
    bool PrintIfEmpty = true;
    TQRFrame Frame; // around the area inside the margins
    QFont Font;
    QColor FontColor = Qt::black;
    QString ReportTitle;
    bool ShowProgress = true;

private:
    std::shared_ptr<TQRPrinterSystem> printers_;
    QPointer<TQRPreview> preview_;
};

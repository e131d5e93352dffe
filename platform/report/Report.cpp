/*
 * Implements the report model: paper sizes, data bindings, printable elements and bands, and the
 * TQuickRep entry points that pass work to layout, printing and preview. Bands are the report's Qt
 * children that are TQRBand, and elements are a band's children that are TQRPrintable, both in
 * child order. A data binding holds its data set in a QPointer, so a destroyed data set reads as
 * null. TQuickRep holds its printer system by shared pointer and deletes any open preview window
 * when it is destroyed.
 */
#include "platform/report/Report.h"
#include "platform/ui/Fonts.h"

#include "platform/data/DataSet.h"
#include "platform/report/Layout.h"
#include "platform/report/Measure.h"
#include "platform/report/Preview.h"
#include "platform/report/Printer.h"

QSizeF TQRPage::PaperSizeMm() const {
    QSizeF portrait;
    switch (PaperSize) {
    case TQRPaperSize::A3:
        portrait = QSizeF(297.0, 420.0);
        break;
    case TQRPaperSize::A4:
        portrait = QSizeF(210.0, 297.0);
        break;
    case TQRPaperSize::A5:
        portrait = QSizeF(148.0, 210.0);
        break;
    case TQRPaperSize::Letter:
        portrait = QSizeF(215.9, 279.4);
        break;
    case TQRPaperSize::Legal:
        portrait = QSizeF(215.9, 355.6);
        break;
    case TQRPaperSize::Custom:
        portrait = QSizeF(Width, Length);
        break;
    }
    // Landscape swaps the portrait sides: A4 becomes 297 x 210. Custom paper takes Width and
    // Length as the portrait sides.
    return Orientation == TPrinterOrientation::poLandscape ? portrait.transposed() : portrait;
}

TQRDataBinding::TQRDataBinding(QObject* holder)
    : binding_(holder, [this](TDataSet* dataSet) { dataSet_ = dataSet; }) {}

TDataSet* TQRDataBinding::DataSet() const {
    return qobject_cast<TDataSet*>(dataSet_.data());
}

void TQRDataBinding::SetDataSetName(const QString& qualifiedName) {
    // Nothing prints from the former data set while the name waits.
    dataSet_ = nullptr;
    binding_.SetName(qualifiedName);
}

namespace {

// The field of the current row, or null when there is no row to print.
TField* currentField(TDataSet* dataSet, const QString& fieldName) {
    // An inactive or empty data set prints nothing; a field name it does not know gives null from
    // FindField as well.
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return nullptr;
    return dataSet->FindField(fieldName);
}

} // namespace

TQRPrintable::TQRPrintable(TQRBand* band, const QString& name) : TComponent(band, name) {}

TQRBand* TQRPrintable::Band() const {
    return qobject_cast<TQRBand*>(parent());
}

void TQRPrintable::SetBounds(double left, double top, double width, double height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

TQRLabel::TQRLabel(TQRBand* band, const QString& name) : TQRCustomLabel(band, name) {}

TQRDBText::TQRDBText(TQRBand* band, const QString& name)
    : TQRCustomLabel(band, name), TQRDataBinding(this) {}

QString TQRDBText::RunText() const {
    const TField* field = currentField(DataSet(), DataField);
    // A missing field and a null value both print as empty text.
    return field && !field->IsNull() ? field->DisplayText() : QString();
}

TQRDBRichText::TQRDBRichText(TQRBand* band, const QString& name)
    : TQRPrintable(band, name), TQRDataBinding(this) {}

QString TQRDBRichText::RunContent() const {
    const TField* field = currentField(DataSet(), DataField);
    // AsString keeps the memo's stored content, so RTF markup reaches the rich-text reader.
    return field && !field->IsNull() ? field->AsString() : QString();
}

TQRBand::TQRBand(TQuickRep* report, const QString& name, TQRBandType type)
    : TComponent(report, name), BandType(type) {}

TQuickRep* TQRBand::Report() const {
    return qobject_cast<TQuickRep*>(parent());
}

QList<TQRPrintable*> TQRBand::Elements() const {
    QList<TQRPrintable*> elements;
    for (QObject* child : children())
        if (auto* element = qobject_cast<TQRPrintable*>(child))
            elements.append(element);
    return elements;
}

TQRChildBand::TQRChildBand(TQuickRep* report, const QString& name)
    : TQRBand(report, name, TQRBandType::rbChild) {}

TQuickRep::TQuickRep(QObject* owner, const QString& name)
    : TComponent(owner, name), TQRDataBinding(this),
      printers_(std::make_shared<TQRPrinterSystem>()) {
    InstallFontSubstitutions();
    Font = QFont(QStringLiteral("Arial"), 10);
}

TQuickRep::~TQuickRep() {
    // The QPointer reads null once the window has closed, and deleting null does nothing.
    delete preview_.data();
}

TQRPreview* TQuickRep::PreviewWindow() const {
    return preview_;
}

void TQuickRep::SetPreviewWindow(TQRPreview* window) {
    preview_ = window;
}

QList<TQRBand*> TQuickRep::Bands() const {
    QList<TQRBand*> bands;
    for (QObject* child : children())
        if (auto* band = qobject_cast<TQRBand*>(child))
            bands.append(band);
    return bands;
}

void TQuickRep::SetPrinterSystem(std::shared_ptr<TQRPrinterSystem> printers) {
    // A null system is ignored, so PrinterSystem always has an object to dereference.
    if (printers)
        printers_ = std::move(printers);
}

report::PreparedReport TQuickRep::Prepare() {
    return report::LayoutReport(*this);
}

void TQuickRep::Print() {
    report::PrintReport(*this);
}

void TQuickRep::PrintPrepared(const report::PreparedReport& pages) {
    report::PrintPrepared(*this, pages);
}

bool TQuickRep::PrinterSetup(QWidget* parent) {
    return report::RunPrinterSetup(*this, parent);
}

void TQuickRep::Preview() {
    report::PreviewReport(*this);
}

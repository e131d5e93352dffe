/*
 * Measures and lays out report text on one offscreen image at kLayoutDpi and converts its units to
 * and from millimetres. Plain lines and rich-text documents therefore get the same glyph metrics
 * and tab stops wherever the report is built, painted or reloaded.
 */
#include "platform/report/Measure.h"
#include "platform/ui/Fonts.h"

#include "platform/richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace report {

QPaintDevice* LayoutDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 600 dpi gives lround(23622.05) = 23622 dots per metre, the only resolution the image
        // carries.
        const int dotsPerMeter = static_cast<int>(std::lround(kLayoutDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QTextOption TextLineOption(QTextOption::WrapMode wrap) {
    QTextOption option;
    option.setWrapMode(wrap);
    option.setTabStopDistance(richtext::kDefaultTabPixels);
    return option;
}

double TextLineWidth(const QString& text, const QFont& font) {
    // Without tabs, the font metrics alone give the advance. A tab needs a one-line layout so that
    // the stops of TextLineOption apply. 2362.2 layout units come out as 100 mm.
    if (!text.contains(QLatin1Char('\t')))
        return LayoutToMm(QFontMetricsF(font, LayoutDevice()).horizontalAdvance(text));
    QTextLayout layout(text, font, LayoutDevice());
    layout.setTextOption(TextLineOption(QTextOption::NoWrap));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return LayoutToMm(layout.lineAt(0).naturalTextWidth());
}

void PrepareLayoutDocument(QTextDocument& document, double widthMm) {
    document.setUndoRedoEnabled(false);
    document.documentLayout()->setPaintDevice(LayoutDevice());
    // Each of these lays the whole text out again: a document still empty
    // takes them for nothing.
    if (document.documentMargin() != 0)
        document.setDocumentMargin(0);
    if (document.textWidth() != MmToLayout(widthMm))
        document.setTextWidth(MmToLayout(widthMm));
}

// The document is shared so that every slice cut from it on later pages can point at the same
// layout.
std::shared_ptr<QTextDocument> LayoutRichText(const QString& content, const QFont& font,
                                              double widthMm, Qt::Alignment alignment) {
    InstallFontSubstitutions();
    auto document = std::make_shared<QTextDocument>();
    // Device, margin, width, font and options before the text, so that the
    // text is laid out once, as it is read, at the layout resolution.
    PrepareLayoutDocument(*document, widthMm);
    document->setDefaultFont(font);
    QTextOption option = document->defaultTextOption();
    option.setAlignment(alignment);
    // A word wider than the element may be broken inside itself rather than overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    richtext::ReadInto(document.get(), content, font);
    return document;
}

} // namespace report

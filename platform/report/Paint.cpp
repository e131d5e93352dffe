/*
 * Paints a laid-out page into any painter by mapping its millimetres onto a target rectangle, and
 * builds two outputs on that: a white image at a given dpi and a multi-page PDF. Fills and rules
 * are drawn as plain rectangles. Text lines and rich-text slices are drawn in layout-device units,
 * so their glyphs sit where layout measured them.
 */
#include "platform/report/Paint.h"

#include "platform/report/Measure.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace report {

namespace {

// Text is drawn with fonts resolved on the layout device, in its units, so
// glyph positions are those that were measured whatever the target.
void scaleToLayoutUnits(QPainter& painter) {
    // 25.4 / 600 ≈ 0.0423 mm per unit, so 2362.2 drawn units span 100 mm, as measured.
    const double scale = kMmPerInch / kLayoutDpi;
    painter.scale(scale, scale);
}

void paintText(const TextItem& item, QPainter& painter) {
    painter.save();
    // The clip is given in page millimetres, before the translation and scale. It is intersected
    // so that any clip the caller set still holds.
    if (item.clip.isValid())
        painter.setClipRect(item.clip, Qt::IntersectClip);
    painter.translate(item.rect.topLeft());
    scaleToLayoutUnits(painter);
    QTextLayout layout(item.text, item.font, LayoutDevice());
    layout.setTextOption(TextLineOption(QTextOption::NoWrap));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(MmToLayout(item.rect.width()) + MmToLayout(1000));
    layout.endLayout();
    painter.setPen(item.color);
    layout.draw(&painter, QPointF(0, 0));
    painter.restore();
}

// Line by line, each line on the slice that holds its middle: the document
// layout draws a line next to its clip as well, and a PDF keeps what the
// painter clips away, so lines either side of a page break would be written
// twice, once hidden.
void paintRichText(const RichTextItem& item, QPainter& painter) {
    if (!item.document)
        return;
    painter.save();
    painter.setClipRect(item.rect, Qt::IntersectClip);
    painter.translate(item.rect.topLeft());
    scaleToLayoutUnits(painter);
    // Both bounds are in layout units: sourceTop 50 mm and height 20 mm give top ≈ 1181.1 and
    // bottom ≈ 1653.5. After translating by -top, the document point at sourceTop lands on the
    // slice's top edge.
    const double top = MmToLayout(item.sourceTop);
    const double bottom = top + MmToLayout(item.rect.height());
    painter.translate(0, -top);
    painter.setPen(item.textColor);
    item.document->size(); // finishes the layout of every block
    for (QTextBlock block = item.document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        const QPointF at = layout->position();
        // Blocks follow each other downwards, so once one starts at or below the slice bottom, no
        // later block has a line inside the slice.
        if (at.y() >= bottom)
            break;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double middle = at.y() + line.y() + line.height() / 2;
            // The half-open test puts a line whose middle lies exactly on a break on the lower
            // slice only.
            if (middle >= top && middle < bottom)
                line.draw(&painter, at);
        }
    }
    painter.restore();
}

QPageLayout pageLayoutOf(const QSizeF& paperMm) {
    // QPageSize takes portrait dimensions plus a separate orientation. 297 × 210 mm becomes 210 ×
    // 297 landscape, and a square page counts as portrait.
    const bool landscape = paperMm.width() > paperMm.height();
    const QSizeF portrait = landscape ? paperMm.transposed() : paperMm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

void PaintPage(const Page& page, QPainter& painter, const QRectF& target) {
    // An empty paper size would divide by zero in the scale below, so such a page draws nothing.
    if (page.size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(target.topLeft());
    // Maps paper millimetres onto target: a 210 mm page in an 840-pixel-wide target scales by 4.
    painter.scale(target.width() / page.size.width(), target.height() / page.size.height());
    for (const PageItem& item : page.items) {
        if (const auto* fill = std::get_if<FillItem>(&item))
            painter.fillRect(fill->rect, fill->color);
        else if (const auto* rule = std::get_if<RuleItem>(&item))
            painter.fillRect(rule->rect, rule->color);
        else if (const auto* text = std::get_if<TextItem>(&item))
            paintText(*text, painter);
        else if (const auto* rich = std::get_if<RichTextItem>(&item))
            paintRichText(*rich, painter);
    }
    painter.restore();
}

QImage RenderPage(const Page& page, double dpi) {
    const double pixelsPerMm = dpi / kMmPerInch;
    // The tiny subtraction keeps floating-point noise from rounding an exact product up. A4 at 96
    // dpi is 793.7 × 1122.5 px, which becomes 794 × 1123.
    const QSize size(static_cast<int>(std::ceil(page.size.width() * pixelsPerMm - 1e-9)),
                     static_cast<int>(std::ceil(page.size.height() * pixelsPerMm - 1e-9)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(page, painter,
              QRectF(0, 0, page.size.width() * pixelsPerMm, page.size.height() * pixelsPerMm));
    painter.end();
    return image;
}

bool ExportPdf(const PreparedReport& pages, const QString& fileName) {
    QPdfWriter writer(fileName);
    writer.setResolution(1200);
    writer.setTitle(pages.title);
    // The first page's layout is set before painting begins. Each later page gets its own just
    // before newPage, so mixed sizes and orientations each keep theirs.
    if (!pages.pages.empty())
        writer.setPageLayout(pageLayoutOf(pages.pages.front().size));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (std::size_t i = 0; i < pages.pages.size(); ++i) {
        const Page& page = pages.pages[i];
        if (i > 0) {
            writer.setPageLayout(pageLayoutOf(page.size));
            writer.newPage();
        }
        // At 1200 dpi this is about 47.24 pixels per mm, so an A4 width is about 9921 pixels.
        const double pixelsPerMm = writer.resolution() / kMmPerInch;
        PaintPage(page, painter,
                  QRectF(0, 0, page.size.width() * pixelsPerMm, page.size.height() * pixelsPerMm));
    }
    return painter.end();
}

} // namespace report

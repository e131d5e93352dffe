/*
 * Lays out a band-based report into pages of positioned items: page headers, titles, one pass of
 * detail bands per data row and page footers, with child bands following their parent.
 * Layouter::Run measures the paper and columns once and sorts the enabled bands by type. It then
 * walks the rows while y_ tracks the next free vertical position, with all distances in
 * millimetres. Each band is first laid out into a BandContent relative to its own corner. place
 * then decides whether the band fits, moves to the next column or page, or splits its rich-text
 * flows at line boundaries and carries the rest over as a continuation.
 */
#include "platform/report/Layout.h"
#include "platform/ui/Fonts.h"

#include "platform/data/DataSet.h"
#include "platform/report/Measure.h"
#include "platform/report/Report.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace report {

namespace {
constexpr double kEpsilon = 1e-6;
} // namespace

// Collects the top and bottom of every laid-out line, in millimetres from the document's top and
// in block order. Hidden blocks and blocks without a layout add nothing.
std::vector<LineSpan> DocumentLines(const QTextDocument& document) {
    std::vector<LineSpan> lines;
    document.size(); // finishes the layout of every block
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        // A line's y is relative to its block, so the block's position is added.
        const double top = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back(
                {LayoutToMm(top + line.y()), LayoutToMm(top + line.y() + line.height())});
        }
    }
    return lines;
}

double SliceEnd(const std::vector<LineSpan>& lines, double start, double room) {
    const double limit = start + room + kEpsilon;
    double end = start;
    for (const LineSpan& line : lines) {
        if (line.top < start - kEpsilon)
            continue;
        if (line.bottom > limit)
            break;
        end = line.bottom;
    }
    return end;
}

// Returns the top of the first line at or below end, so the next slice starts at that line rather
// than in the gap between blocks. Returns end when no line follows.
double NextSliceStart(const std::vector<LineSpan>& lines, double end) {
    for (const LineSpan& line : lines)
        if (line.top >= end - kEpsilon)
            return line.top;
    return end;
}

// Counts the lines a fixed-height box keeps: at least one and at most all of them. For example,
// height 10 with lineHeight 4 gives floor(2.5) = 2, and height 3 still gives 1. A non-positive
// line height keeps every line.
int VisibleLines(int lineCount, double lineHeight, double height) {
    if (lineCount <= 0)
        return 0;
    if (lineHeight <= 0)
        return lineCount;
    const int fit = static_cast<int>(std::floor((height + kEpsilon) / lineHeight));
    return std::clamp(fit, 1, lineCount);
}

namespace {

// A rich-text element that may go on past the end of a page.
struct Flow {
    QString element;
    double left = 0;
    double top = 0; // in the band, on every piece
    double width = 0;
    double minHeight = 0; // the element's own height, on the first piece only
    // Shared with every RichTextItem emitted for a slice of this element; all the slices draw from
    // this one document.
    std::shared_ptr<QTextDocument> document;
    std::vector<LineSpan> lines;
    double start = 0; // what earlier pieces printed, from the document's top
    std::optional<QColor> background;
    QColor textColor;

    // End is the bottom of the last line. Remaining is the part not yet printed and is never
    // negative.
    double End() const { return lines.empty() ? 0 : lines.back().bottom; }
    double Remaining() const { return std::max(0.0, End() - start); }
};

// A band laid out for one printing, in coordinates relative to its top-left.
struct BandContent {
    const TQRBand* band = nullptr;
    double width = 0;
    double minHeight = 0; // the band's own height; none on a continuation
    // The lowest bottom edge of labels and non-stretching rich text. Flows do not count here.
    double fixedBottom = 0;
    std::vector<PageItem> items;
    std::vector<Flow> flows;
    bool continuation = false;

    // Takes the largest of the band's own height, its fixed items, and each flow's top plus the
    // larger of its box height and its unprinted text. For example, band height 20 with a flow at
    // top 5 and 30 left gives 35.
    double Height() const {
        double height = std::max(minHeight, fixedBottom);
        for (const Flow& flow : flows)
            height = std::max(height, flow.top + std::max(flow.minHeight, flow.Remaining()));
        return height;
    }
    // Ends that print every flow down to its last line, used when the band is placed whole.
    std::vector<double> FlowEnds() const {
        std::vector<double> ends;
        for (const Flow& flow : flows)
            ends.push_back(flow.End());
        return ends;
    }
};

// Shifts a band-relative item into page coordinates. A text clip moves with its item; an invalid
// clip is left as it is.
PageItem translated(PageItem item, const QPointF& offset) {
    std::visit(
        [&](auto& it) {
            it.rect.translate(offset);
            if constexpr (std::is_same_v<std::decay_t<decltype(it)>, TextItem>)
                if (it.clip.isValid())
                    it.clip.translate(offset);
        },
        item);
    return item;
}

Qt::Alignment horizontalFlag(TAlignment alignment) {
    switch (alignment) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignHCenter;
    case TAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

// Left edge of something `width` wide aligned inside [left, left + space].
double alignedLeft(TAlignment alignment, double left, double space, double width) {
    switch (alignment) {
    case TAlignment::taRightJustify:
        return left + space - width;
    case TAlignment::taCenter:
        // For example, left 10, space 50 and width 20 give 25.
        return left + (space - width) / 2;
    case TAlignment::taLeftJustify:
        break;
    }
    return left;
}

struct MeasuredLine {
    QString text;
    double width;
};

// Splits the text on any of the three line-break forms. When wrapping, each paragraph is broken at
// word boundaries within wrapWidth millimetres, and trailing spaces are dropped before measuring,
// so alignment uses the visible width.
std::vector<MeasuredLine> measureLines(const QString& text, const QFont& font, bool wrap,
                                       double wrapWidth) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    std::vector<MeasuredLine> lines;
    for (const QString& paragraph : text.split(breaks)) {
        if (!wrap) {
            lines.push_back({paragraph, TextLineWidth(paragraph, font)});
            continue;
        }
        QTextLayout layout(paragraph, font, LayoutDevice());
        layout.setTextOption(TextLineOption(QTextOption::WordWrap));
        layout.beginLayout();
        // Every line gets the same width; the loop ends once createLine has no text left to place.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(MmToLayout(wrapWidth));
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            lines.push_back({part, TextLineWidth(part, font)});
        }
    }
    return lines;
}

// Each side is drawn as a filled rectangle inside rect, as thick as the frame width converted from
// points; neighbouring sides overlap at the corners.
void addFrame(std::vector<PageItem>& items, const QRectF& rect, const TQRFrame& frame) {
    const double w = frame.Width * kMmPerPoint;
    if (frame.DrawTop)
        items.push_back(RuleItem{QRectF(rect.left(), rect.top(), rect.width(), w), frame.Color});
    if (frame.DrawBottom)
        items.push_back(
            RuleItem{QRectF(rect.left(), rect.bottom() - w, rect.width(), w), frame.Color});
    if (frame.DrawLeft)
        items.push_back(RuleItem{QRectF(rect.left(), rect.top(), w, rect.height()), frame.Color});
    if (frame.DrawRight)
        items.push_back(
            RuleItem{QRectF(rect.right() - w, rect.top(), w, rect.height()), frame.Color});
}

class Layouter {
public:
    explicit Layouter(TQuickRep& report) : report_(report) {}

    // Footer heights are reserved from every page in advance, including pages whose footers are
    // not printed. With no rows and PrintIfEmpty off, the result has no pages.
    PreparedReport Run() {
        InstallFontSubstitutions();
        const TQRPage& page = report_.Page;
        paper_ = page.PaperSizeMm();
        fullWidth_ = paper_.width() - page.LeftMargin - page.RightMargin;
        columns_ = std::max(1, page.Columns);
        // For example, 190 mm across 3 columns with 5 mm between them gives (190 - 10) / 3 = 60 mm
        // each.
        columnWidth_ = (fullWidth_ - (columns_ - 1) * page.ColumnSpace) / columns_;
        collectBands();
        double footerHeight = 0;
        for (const TQRBand* footer : footers_)
            footerHeight += footer->Height;
        bodyBottom_ = paper_.height() - page.BottomMargin - footerHeight;
        out_.title = report_.ReportTitle;

        TDataSet* dataSet = report_.DataSet();
        const bool hasRows = dataSet && dataSet->Active() && !dataSet->IsEmpty();
        if (!hasRows && !report_.PrintIfEmpty)
            return out_;
        startPage();
        for (TQRBand* title : titles_)
            placeGroup(*title, false);
        if (hasRows) {
            dataSet->First();
            while (!dataSet->Eof()) {
                for (TQRBand* detail : details_)
                    placeGroup(*detail, true);
                dataSet->Next();
            }
        } else if (!dataSet) {
            for (TQRBand* detail : details_)
                placeGroup(*detail, true);
        }
        // The last page gets its footers only when LastPageFooter is set.
        finishPage(true);
        return std::move(out_);
    }

private:
    // Drops disabled bands. Child bands are grouped under their parent in report order, and a
    // child without a parent is dropped.
    void collectBands() {
        for (TQRBand* band : report_.Bands()) {
            if (!band->Enabled)
                continue;
            switch (band->BandType) {
            case TQRBandType::rbPageHeader:
                headers_.push_back(band);
                break;
            case TQRBandType::rbTitle:
                titles_.push_back(band);
                break;
            case TQRBandType::rbDetail:
                details_.push_back(band);
                break;
            case TQRBandType::rbPageFooter:
                footers_.push_back(band);
                break;
            case TQRBandType::rbChild:
                if (auto* child = qobject_cast<TQRChildBand*>(band); child && child->ParentBand)
                    children_[child->ParentBand.data()].push_back(child);
                break;
            }
        }
    }

    // An element's font and font colour fall back to the report's when they are not set.
    QFont fontOf(const TQRPrintable& element) const { return element.Font.value_or(report_.Font); }
    QColor fontColorOf(const TQRPrintable& element) const {
        return element.FontColor.value_or(report_.FontColor);
    }

    // Only labels and rich texts produce content; other element kinds are skipped.
    BandContent layoutBand(const TQRBand& band, double width) {
        BandContent content;
        content.band = &band;
        content.width = width;
        content.minHeight = band.Height;
        for (TQRPrintable* element : band.Elements()) {
            if (auto* label = qobject_cast<TQRCustomLabel*>(element))
                addLabel(content, *label);
            else if (auto* rich = qobject_cast<TQRDBRichText*>(element))
                addRichText(content, *rich);
        }
        return content;
    }

    void addLabel(BandContent& content, TQRCustomLabel& label) {
        QString text = label.RunText();
        if (text.isEmpty())
            return;
        if (label.OnPrint)
            label.OnPrint(&label, text);
        // OnPrint may change or clear the text, so emptiness is checked again.
        if (text.isEmpty())
            return;
        const QFont font = fontOf(label);
        const double lineHeight = LayoutToMm(QFontMetricsF(font, LayoutDevice()).lineSpacing());
        const bool wrap = !label.AutoSize && label.WordWrap;
        std::vector<MeasuredLine> lines = measureLines(text, font, wrap, label.Width);

        QRectF box(label.Left, label.Top, label.Width, label.Height);
        if (label.AutoSize) {
            double textWidth = 0;
            for (const MeasuredLine& line : lines)
                textWidth = std::max(textWidth, line.width);
            // Growing from the edge the alignment holds still: the left edge for left-aligned text.
            box.setLeft(alignedLeft(label.Alignment, label.Left, label.Width, textWidth));
            box.setWidth(textWidth);
        }
        // AlignToBand moves the box across the whole band width and keeps its width.
        if (label.AlignToBand)
            box.moveLeft(alignedLeft(label.Alignment, 0, content.width, box.width()));
        // Stretching grows the box to hold every line. Otherwise only the lines that fit its
        // height are kept, at least one; for example, five 4 mm lines in a 10 mm box keep 2.
        if (label.AutoStretch)
            box.setHeight(std::max(label.Height, lines.size() * lineHeight));
        else
            lines.resize(VisibleLines(static_cast<int>(lines.size()), lineHeight, label.Height));

        if (!label.Transparent)
            content.items.push_back(FillItem{box, label.Color});
        const QColor color = fontColorOf(label);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            TextItem item;
            item.element = label.Name();
            item.text = lines[i].text;
            item.rect =
                QRectF(alignedLeft(label.Alignment, box.left(), box.width(), lines[i].width),
                       box.top() + i * lineHeight, lines[i].width, lineHeight);
            // Fixed-size labels clip their lines to the box; auto-sized labels are not clipped.
            if (!label.AutoSize)
                item.clip = box;
            item.font = font;
            item.color = color;
            content.items.push_back(std::move(item));
        }
        content.fixedBottom = std::max(content.fixedBottom, box.bottom());
    }

    // Empty content still prints its background and takes its height. Stretching rich text becomes
    // a Flow that place may split across pages. Otherwise the element prints at once, cut to the
    // whole lines that fit.
    void addRichText(BandContent& content, TQRDBRichText& rich) {
        const QRectF box(rich.Left, rich.Top, rich.Width, rich.Height);
        const QString text = rich.RunContent();
        if (text.isEmpty()) {
            if (!rich.Transparent)
                content.items.push_back(FillItem{box, rich.Color});
            content.fixedBottom = std::max(content.fixedBottom, box.bottom());
            return;
        }
        Flow flow;
        flow.element = rich.Name();
        flow.left = rich.Left;
        flow.top = rich.Top;
        flow.width = rich.Width;
        flow.minHeight = rich.Height;
        flow.document =
            LayoutRichText(text, fontOf(rich), rich.Width, horizontalFlag(rich.Alignment));
        flow.lines = DocumentLines(*flow.document);
        if (!rich.Transparent)
            flow.background = rich.Color;
        flow.textColor = fontColorOf(rich);
        if (rich.AutoStretch) {
            content.flows.push_back(std::move(flow));
            return;
        }
        // Without stretching only the whole lines inside the box print (the first always).
        double end = SliceEnd(flow.lines, 0, rich.Height);
        if (end <= 0 && !flow.lines.empty())
            end = flow.lines.front().bottom;
        if (flow.background)
            content.items.push_back(FillItem{box, *flow.background});
        // The 0 is the document offset where the slice starts, the same role that flow.start plays
        // in emitBand.
        content.items.push_back(RichTextItem{flow.element,
                                             QRectF(box.left(), box.top(), box.width(), end), 0,
                                             flow.document, flow.textColor});
        content.fixedBottom = std::max(content.fixedBottom, box.bottom());
    }

    // Columnar bands move right by whole columns plus spacing. For example, column 2 with 60 mm
    // columns and 5 mm spacing starts 130 mm right of the margin.
    double regionLeft(bool columnar) const {
        return report_.Page.LeftMargin +
               (columnar ? column_ * (columnWidth_ + report_.Page.ColumnSpace) : 0.0);
    }

    // True when nothing has been placed yet in the current column or page body, so moving on would
    // offer no more room.
    bool regionFresh(bool columnar) const {
        const double top = columnar && columns_ > 1 && inColumns_ ? columnTop_ : bodyTop_;
        return y_ <= top + kEpsilon;
    }

    // Entering columns records the current y as the top that every column restarts from. A
    // full-width band leaves column mode, so the next columnar band opens a new set of columns
    // below it.
    void enterRegion(bool columnar) {
        if (columnar && !inColumns_) {
            inColumns_ = true;
            column_ = 0;
            columnTop_ = y_;
        } else if (!columnar) {
            inColumns_ = false;
            column_ = 0;
        }
    }

    // Moves to the next column while one remains; otherwise it closes this page with its footers
    // and opens a new one.
    void advanceRegion(bool columnar) {
        if (columnar && inColumns_ && column_ + 1 < columns_) {
            ++column_;
            y_ = columnTop_;
            return;
        }
        finishPage(false);
        startPage();
    }

    // Children follow their parent recursively and use the parent's columnar setting.
    void placeGroup(TQRBand& band, bool columnar) {
        place(layoutBand(band, columnar ? columnWidth_ : fullWidth_), columnar);
        const auto children = children_.find(&band);
        if (children == children_.end())
            return;
        for (TQRBand* child : children->second)
            placeGroup(*child, columnar);
    }

    // Puts a band on the page: whole when it fits; otherwise on the next
    // page or column, or split between lines of its rich text.
    void place(BandContent content, bool columnar) {
        for (;;) {
            enterRegion(columnar);
            const double room = bodyBottom_ - y_;
            const double whole = content.Height();
            if (whole <= room + kEpsilon) {
                emitBand(content, QPointF(regionLeft(columnar), y_), whole, content.FlowEnds());
                y_ += whole;
                return;
            }
            // fresh means the band already stands at the top of an empty region, where advancing
            // would face the same room.
            const bool fresh = regionFresh(columnar);
            bool anyRemaining = false;
            for (const Flow& flow : content.flows)
                anyRemaining = anyRemaining || flow.Remaining() > kEpsilon;
            // With no unprinted flow text the band cannot be split, only moved.
            if (!anyRemaining) {
                if (!fresh) {
                    advanceRegion(columnar);
                    continue;
                }
                // Taller than a whole page and nothing to split: it runs over.
                emitBand(content, QPointF(regionLeft(columnar), y_), whole, content.FlowEnds());
                y_ += whole;
                return;
            }
            std::vector<double> ends;
            bool progress = false;
            for (const Flow& flow : content.flows) {
                // Each flow's room is measured from its own top inside the band.
                ends.push_back(SliceEnd(flow.lines, flow.start, room - flow.top));
                progress = progress || ends.back() > flow.start + kEpsilon;
            }
            const bool fixedFits = content.fixedBottom <= room + kEpsilon;
            // Fixed items are never split. A split that prints nothing, or that would cut fixed
            // items, is tried again in the next region unless this one is already fresh.
            if ((!progress || !fixedFits) && !fresh) {
                advanceRegion(columnar);
                continue;
            }
            if (!progress)
                forceOneLine(content, ends); // a page shorter than a line must still move on
            // The slice takes all the remaining room, and y_ moves to the body bottom so nothing
            // else lands below it.
            emitBand(content, QPointF(regionLeft(columnar), y_), room, ends);
            y_ = bodyBottom_;
            // Flows that printed to their end drop out; when none remain, the band is finished.
            BandContent next = continuationOf(content, ends);
            if (next.flows.empty())
                return;
            advanceRegion(columnar);
            content = std::move(next);
        }
    }

    // Only the first flow that still has an unprinted line is extended, and only past that one
    // line. This guarantees that each pass prints something, so the loop in place ends.
    static void forceOneLine(const BandContent& content, std::vector<double>& ends) {
        for (std::size_t i = 0; i < content.flows.size(); ++i) {
            const Flow& flow = content.flows[i];
            for (const LineSpan& line : flow.lines)
                if (line.top >= flow.start - kEpsilon) {
                    ends[i] = line.bottom;
                    return;
                }
        }
    }

    // A continuation has no height of its own and no labels or fixed items. Each unfinished flow
    // keeps its top and restarts at the first line below its previous end, with minHeight cleared
    // so that only text sets its height.
    static BandContent continuationOf(const BandContent& content, const std::vector<double>& ends) {
        BandContent next;
        next.band = content.band;
        next.width = content.width;
        next.continuation = true;
        for (std::size_t i = 0; i < content.flows.size(); ++i) {
            if (ends[i] >= content.flows[i].End() - kEpsilon)
                continue;
            Flow flow = content.flows[i];
            flow.start = NextSliceStart(flow.lines, ends[i]);
            flow.minHeight = 0;
            next.flows.push_back(std::move(flow));
        }
        return next;
    }

    // Items go onto the last page, shifted by origin. A flow's background covers its slice or its
    // box height, whichever is larger; an empty slice adds no text item.
    void emitBand(const BandContent& content, const QPointF& origin, double height,
                  const std::vector<double>& ends) {
        Page& page = out_.pages.back();
        const QRectF bandRect(origin, QSizeF(content.width, height));
        page.bands.push_back(BandPlacement{content.band->Name(), bandRect, content.continuation});
        // The band colour is filled only when it is not fully transparent.
        if (content.band->Color.alpha() > 0)
            page.items.push_back(FillItem{bandRect, content.band->Color});
        for (const PageItem& item : content.items)
            page.items.push_back(translated(item, origin));
        for (std::size_t i = 0; i < content.flows.size(); ++i) {
            const Flow& flow = content.flows[i];
            const double sliceHeight = std::max(0.0, ends[i] - flow.start);
            const QPointF at = origin + QPointF(flow.left, flow.top);
            if (flow.background)
                page.items.push_back(
                    FillItem{QRectF(at, QSizeF(flow.width, std::max(sliceHeight, flow.minHeight))),
                             *flow.background});
            if (sliceHeight > kEpsilon)
                page.items.push_back(RichTextItem{flow.element,
                                                  QRectF(at, QSizeF(flow.width, sliceHeight)),
                                                  flow.start, flow.document, flow.textColor});
        }
        // The band frame surrounds the placed rectangle, so a slice gets its frame at the slice
        // height.
        addFrame(page.items, bandRect, content.band->Frame);
    }

    // Headers and footers are placed unsplit at a fixed position and full width, whatever their
    // height.
    void emitWhole(const TQRBand& band, double top) {
        BandContent content = layoutBand(band, fullWidth_);
        emitBand(content, QPointF(report_.Page.LeftMargin, top), content.Height(),
                 content.FlowEnds());
        y_ = top + content.Height();
    }

    void startPage() {
        Page page;
        page.size = paper_;
        out_.pages.push_back(std::move(page));
        y_ = report_.Page.TopMargin;
        inColumns_ = false;
        column_ = 0;
        // Headers print on every page after the first, and on the first page too when
        // FirstPageHeader is set; the body starts below them.
        if (out_.pages.size() > 1 || (report_.Options & FirstPageHeader))
            for (const TQRBand* header : headers_)
                emitWhole(*header, y_);
        bodyTop_ = y_;
        columnTop_ = y_;
    }

    // Footers go at bodyBottom_, in the space Run reserved. y_ is restored afterwards because
    // emitWhole moves it. The report frame surrounds the area inside the margins.
    void finishPage(bool last) {
        const double y = y_;
        if (!last || (report_.Options & LastPageFooter)) {
            y_ = bodyBottom_;
            for (const TQRBand* footer : footers_)
                emitWhole(*footer, y_);
        }
        y_ = y;
        const TQRPage& page = report_.Page;
        addFrame(out_.pages.back().items,
                 QRectF(page.LeftMargin, page.TopMargin, fullWidth_,
                        paper_.height() - page.TopMargin - page.BottomMargin),
                 report_.Frame);
    }

    TQuickRep& report_;
    PreparedReport out_;
    QSizeF paper_;
    double fullWidth_ = 0;
    double columnWidth_ = 0;
    int columns_ = 1;
    // The lowest y for body bands on every page, with all the footer heights reserved above the
    // bottom margin.
    double bodyBottom_ = 0;
    std::vector<TQRBand*> headers_, titles_, details_, footers_;
    std::map<const TQRBand*, std::vector<TQRBand*>> children_;

    // The next free position on the current page, in millimetres from the top of the paper.
    double y_ = 0;
    double bodyTop_ = 0;
    // The y where every column of the current column set begins.
    double columnTop_ = 0;
    int column_ = 0;
    bool inColumns_ = false;
};

} // namespace

// Each call builds a fresh Layouter, so no layout state carries over from one report to the next.
PreparedReport LayoutReport(TQuickRep& report) {
    return Layouter(report).Run();
}

} // namespace report

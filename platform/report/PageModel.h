#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QIODevice;
class QTextDocument;

// The laid-out report: pages of positioned items, every length in
// millimetres from the paper's top-left corner. Layout produces it, every
// backend paints it, and tests read it.
namespace report {

// A filled rectangle: a band's or an element's background.
struct FillItem {
    QRectF rect;
    QColor color;
};

// A frame line, kept as the rectangle it covers so its thickness is exact.
struct RuleItem {
    QRectF rect;
    QColor color;
};

// One line of a label or field text. `rect` is the line's own box (left edge
// of the text, its natural width and the font's line spacing); `clip`, when
// valid, is the element's box that the line may not leave.
struct TextItem {
    QString element;
    QString text;
    QRectF rect;
    QRectF clip;
    QFont font;
    QColor color;
};

// A vertical slice of a laid-out rich-text document. The document is laid
// out at the layout resolution and the element's width; the slice from
// `sourceTop` (mm below the document's top) for `rect.height()` mm is drawn
// at `rect`. Slices of one document share it.
struct RichTextItem {
    QString element;
    QRectF rect;
    double sourceTop = 0;
    std::shared_ptr<const QTextDocument> document;
    QColor textColor;
};

using PageItem = std::variant<FillItem, RuleItem, TextItem, RichTextItem>;

// Where a band landed on a page; a band that goes on from the previous page
// is marked as a continuation.
struct BandPlacement {
    QString band;
    QRectF rect;
    bool continuation = false;
};

struct Page {
    QSizeF size; // paper, in mm
    std::vector<BandPlacement> bands;
    std::vector<PageItem> items; // painted in this order

    const BandPlacement* Band(const QString& name) const;
    // Text lines, of every element or of the one named.
    std::vector<const TextItem*> Texts(const QString& element = QString()) const;
    std::vector<const RichTextItem*> RichTexts(const QString& element = QString()) const;
    std::vector<const RuleItem*> Rules() const;
};

struct PreparedReport {
    QString title;
    std::vector<Page> pages;
};

// Our own file format for laid-out pages: a versioned binary stream. Loading
// rejects anything that is not such a file.
bool SavePages(const PreparedReport& report, QIODevice& device);
std::optional<PreparedReport> LoadPages(QIODevice& device);
bool SavePagesToFile(const PreparedReport& report, const QString& fileName);
std::optional<PreparedReport> LoadPagesFromFile(const QString& fileName);

} // namespace report

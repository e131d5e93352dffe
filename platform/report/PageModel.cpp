/*
 * Answers queries over a laid-out page, and writes and reads whole prepared reports as a versioned
 * binary stream. Saving writes a header, then each rich-text document once as HTML with its width,
 * font, alignment and tab distance, then every page's bands and items; rich-text items point at
 * documents by index. Loading reads the same order back and rebuilds each document on the layout
 * device. It gives up with no result at the first bad count, index, item kind or stream error.
 */
#include "platform/report/PageModel.h"

#include "platform/report/Measure.h"
#include "platform/richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QTextDocument>
#include <map>

namespace report {

// Band names match without regard to case, and the first match wins. The pointer stays valid only
// while the page's bands are unchanged.
const BandPlacement* Page::Band(const QString& name) const {
    for (const BandPlacement& band : bands)
        if (band.band.compare(name, Qt::CaseInsensitive) == 0)
            return &band;
    return nullptr;
}

namespace {

// Keeps the items holding alternative Item, in paint order. An empty element name keeps all of
// them; otherwise names are compared without regard to case.
template <class Item>
std::vector<const Item*> itemsOf(const std::vector<PageItem>& items, const QString& element) {
    std::vector<const Item*> found;
    for (const PageItem& item : items)
        if (const auto* typed = std::get_if<Item>(&item))
            if (element.isEmpty() || typed->element.compare(element, Qt::CaseInsensitive) == 0)
                found.push_back(typed);
    return found;
}

constexpr quint32 kMagic = 0x554c5150; // "ULQP"
// Version 2 keeps each document's default tab stop distance.
constexpr quint16 kVersion = 2;
constexpr int kStreamVersion = QDataStream::Qt_6_0;

// These tags are written ahead of each item and switched on when loading, so existing values must
// keep their meaning.
enum ItemKind : quint8 { kFill = 1, kRule = 2, kText = 3, kRichText = 4 };

} // namespace

std::vector<const TextItem*> Page::Texts(const QString& element) const {
    return itemsOf<TextItem>(items, element);
}

std::vector<const RichTextItem*> Page::RichTexts(const QString& element) const {
    return itemsOf<RichTextItem>(items, element);
}

std::vector<const RuleItem*> Page::Rules() const {
    std::vector<const RuleItem*> found;
    for (const PageItem& item : items)
        if (const auto* rule = std::get_if<RuleItem>(&item))
            found.push_back(rule);
    return found;
}

bool SavePages(const PreparedReport& report, QIODevice& device) {
    QDataStream out(&device);
    out.setVersion(kStreamVersion);
    out << kMagic << kVersion << report.title;

    // Documents are shared by their slices; each is written once, as HTML
    // with the width it was laid out at, and laid out again on loading.
    std::map<const QTextDocument*, qint32> documentIndex;
    std::vector<const QTextDocument*> documents;
    for (const Page& page : report.pages)
        for (const RichTextItem* rich : page.RichTexts())
            if (rich->document &&
                documentIndex.emplace(rich->document.get(), qint32(documents.size())).second)
                documents.push_back(rich->document.get());
    out << qint32(documents.size());
    // Width goes out in millimetres so that loading can lay the document out again at the same
    // width through PrepareLayoutDocument.
    for (const QTextDocument* document : documents)
        out << document->toHtml() << LayoutToMm(document->textWidth()) << document->defaultFont()
            << qint32(document->defaultTextOption().alignment())
            << document->defaultTextOption().tabStopDistance();

    out << qint32(report.pages.size());
    for (const Page& page : report.pages) {
        out << page.size << qint32(page.bands.size());
        for (const BandPlacement& band : page.bands)
            out << band.band << band.rect << band.continuation;
        out << qint32(page.items.size());
        for (const PageItem& item : page.items) {
            if (const auto* fill = std::get_if<FillItem>(&item))
                out << quint8(kFill) << fill->rect << fill->color;
            else if (const auto* rule = std::get_if<RuleItem>(&item))
                out << quint8(kRule) << rule->rect << rule->color;
            else if (const auto* text = std::get_if<TextItem>(&item))
                out << quint8(kText) << text->element << text->text << text->rect << text->clip
                    << text->font << text->color;
            else if (const auto* rich = std::get_if<RichTextItem>(&item))
                out << quint8(kRichText) << rich->element << rich->rect << rich->sourceTop
                    << (rich->document ? documentIndex.at(rich->document.get()) : qint32(-1))
                    << rich->textColor;
        }
    }
    return out.status() == QDataStream::Ok;
}

std::optional<PreparedReport> LoadPages(QIODevice& device) {
    QDataStream in(&device);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    // Version 1 files are still read. A different magic number, or a version above kVersion, is
    // refused.
    if (in.status() != QDataStream::Ok || magic != kMagic || version < 1 || version > kVersion)
        return std::nullopt;
    PreparedReport report;
    in >> report.title;

    // A count is usable only if everything before it read cleanly and it is not negative.
    auto validCount = [&in](qint32 count) { return in.status() == QDataStream::Ok && count >= 0; };
    qint32 documentCount = 0;
    in >> documentCount;
    if (!validCount(documentCount))
        return std::nullopt;
    std::vector<std::shared_ptr<QTextDocument>> documents;
    for (qint32 i = 0; i < documentCount && in.status() == QDataStream::Ok; ++i) {
        QString html;
        double widthMm = 0;
        QFont font;
        qint32 alignment = 0;
        // Version 1 stored no tab distance, so its documents keep this default.
        double tabStopDistance = richtext::kDefaultTabPixels;
        in >> html >> widthMm >> font >> alignment;
        if (version >= 2)
            in >> tabStopDistance;
        // The range test is negated so that a NaN read from a damaged file also falls back to the
        // default.
        if (!(tabStopDistance > 0 && tabStopDistance < 1e6))
            tabStopDistance = richtext::kDefaultTabPixels;
        auto document = std::make_shared<QTextDocument>();
        // Device, font and options go in before the HTML, so the text is laid out with the saved
        // alignment and tab stops. PrepareLayoutDocument then clears the margin and restores the
        // saved width.
        document->documentLayout()->setPaintDevice(LayoutDevice());
        document->setDefaultFont(font);
        QTextOption option = document->defaultTextOption();
        option.setAlignment(Qt::Alignment(alignment));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(tabStopDistance);
        document->setDefaultTextOption(option);
        document->setHtml(html);
        PrepareLayoutDocument(*document, widthMm);
        documents.push_back(std::move(document));
    }

    qint32 pageCount = 0;
    in >> pageCount;
    if (!validCount(pageCount))
        return std::nullopt;
    for (qint32 p = 0; p < pageCount; ++p) {
        Page page;
        qint32 bandCount = 0;
        in >> page.size >> bandCount;
        if (!validCount(bandCount))
            return std::nullopt;
        // A failed band read stops this loop. The item count read next then fails validCount, and
        // the load is abandoned.
        for (qint32 b = 0; b < bandCount && in.status() == QDataStream::Ok; ++b) {
            BandPlacement band;
            in >> band.band >> band.rect >> band.continuation;
            page.bands.push_back(band);
        }
        qint32 itemCount = 0;
        in >> itemCount;
        if (!validCount(itemCount))
            return std::nullopt;
        for (qint32 i = 0; i < itemCount; ++i) {
            quint8 kind = 0;
            in >> kind;
            if (in.status() != QDataStream::Ok)
                return std::nullopt;
            switch (kind) {
            case kFill: {
                FillItem fill;
                in >> fill.rect >> fill.color;
                page.items.push_back(fill);
                break;
            }
            case kRule: {
                RuleItem rule;
                in >> rule.rect >> rule.color;
                page.items.push_back(rule);
                break;
            }
            case kText: {
                TextItem text;
                in >> text.element >> text.text >> text.rect >> text.clip >> text.font >>
                    text.color;
                page.items.push_back(std::move(text));
                break;
            }
            case kRichText: {
                RichTextItem rich;
                qint32 index = -1;
                in >> rich.element >> rich.rect >> rich.sourceTop >> index >> rich.textColor;
                // Besides -1, an index must name a document read above. With 3 documents only -1
                // to 2 pass.
                if (index < -1 || index >= static_cast<qint32>(documents.size()))
                    return std::nullopt;
                if (index >= 0)
                    rich.document = documents[index];
                page.items.push_back(std::move(rich));
                break;
            }
            // An unknown tag leaves the rest unparseable, because item lengths are not stored.
            default:
                return std::nullopt;
            }
        }
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        report.pages.push_back(std::move(page));
    }
    return report;
}

bool SavePagesToFile(const PreparedReport& report, const QString& fileName) {
    // QSaveFile replaces the target only on commit, so a failed save leaves any existing file as
    // it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!SavePages(report, file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<PreparedReport> LoadPagesFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LoadPages(file);
}

} // namespace report

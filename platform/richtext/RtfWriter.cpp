/*
 * Writes a QTextDocument as RTF bytes: each block becomes a paragraph and each of its fragments a
 * run of text. The body is built first because writing runs fills the font and colour tables as
 * faces and colours appear; the header with \fonttbl and \colortbl is then assembled and put
 * before it. Paragraph and character state are written as differences from the last written state:
 * writePard only when the block's properties change, and switchTo only for the words that changed.
 * delimiterPending_ records whether the body last ended in a control word, so a space is added
 * only where the next text would extend that word.
 */
#include "platform/richtext/RichText.h"

#include "platform/core/Windows1252.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace richtext {

namespace {

// Upper bounds for written \fs values and twip distances; a half-point size is twice the point
// size, so 12 pt becomes \fs24.
constexpr int kMaxHalfPoints = 3276;
constexpr int kMaxTwips = 31680;
// Pixels are taken at 96 per inch and points at 72, so a 16 px font becomes 12 pt.
constexpr double kPointsPerPixel = 72.0 / 96.0;

// The character state that switchTo compares against. font and halfPoints start at -1, so the
// first run always writes \f and \fs. The colours are indexes into the colour table, with 0 being
// automatic.
struct RunProps {
    int font = -1;
    int halfPoints = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0;
    int foreground = 0;
    int background = 0;
};

struct TabStop {
    QTextOption::TabType type;
    int twips;
    bool operator==(const TabStop& o) const { return type == o.type && twips == o.twips; }
};

// Paragraph properties in twips. Equality decides whether run() writes a new \pard, so consecutive
// blocks with equal properties share one.
struct ParaProps {
    Qt::Alignment alignment = Qt::AlignLeft;
    int left = 0;
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    std::vector<TabStop> tabs;

    bool operator==(const ParaProps& o) const {
        return alignment == o.alignment && left == o.left && right == o.right && first == o.first &&
               before == o.before && after == o.after && tabs == o.tabs;
    }
};

struct FontEntry {
    QString name;
    QFont::StyleHint hint;
};

// Rounds and clamps to plus or minus kMaxTwips, so oversized margins and tab positions stay within
// that bound.
int toTwips(qreal pixels) {
    return std::clamp(qRound(pixels * kTwipsPerPixel), -kMaxTwips, kMaxTwips);
}

// Control codes and the document's own marks (paragraph ends, frames,
// objects) are structure, never written as text.
bool isStructure(char16_t c) {
    return c < 0x20 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == QChar::ParagraphSeparator;
}

// A face's name as a reader gets it back from the font table, where \tab and
// \line mean nothing and the name is trimmed; fonts are told apart by it, so
// that a document written, read and written again names the same faces.
QString nameAsRead(const QString& name) {
    QString kept;
    kept.reserve(name.size());
    for (const QChar ch : name)
        if (!isStructure(ch.unicode()) && ch != QChar::LineSeparator)
            kept += ch;
    return kept.trimmed();
}

QString faceOf(const QFont& font) {
    // The first listed family wins; an empty or mark-only first family falls back to family().
    const QString first = nameAsRead(font.families().value(0));
    return first.isEmpty() ? nameAsRead(font.family()) : first;
}

// Picks the family word from the style hint first, then from a case-insensitive match of the name
// against known faces, and \fnil when neither gives an answer.
const char* familyWord(QFont::StyleHint hint, const QString& name) {
    switch (hint) {
    case QFont::SansSerif:
        return "\\fswiss";
    case QFont::Serif:
        return "\\froman";
    case QFont::TypeWriter:
    case QFont::Monospace:
        return "\\fmodern";
    case QFont::Cursive:
        return "\\fscript";
    case QFont::Decorative:
    case QFont::Fantasy:
        return "\\fdecor";
    default:
        break;
    }
    // Fonts named without a hint still need a family so that a reader
    // lacking the font picks a similar one.
    static const char* const kSwiss[] = {"Arial",   "Helvetica",     "Verdana",
                                         "Tahoma",  "MS Sans Serif", "Liberation Sans",
                                         "Calibri", "Segoe UI",      "DejaVu Sans"};
    static const char* const kRoman[] = {"Times New Roman",  "Times",   "Georgia",
                                         "Liberation Serif", "Cambria", "DejaVu Serif"};
    static const char* const kModern[] = {"Courier New", "Courier", "Consolas", "Liberation Mono",
                                          "DejaVu Sans Mono"};
    auto matches = [&name](const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&name](const char* known) {
            return name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
        });
    };
    if (matches(kSwiss))
        return "\\fswiss";
    if (matches(kRoman))
        return "\\froman";
    if (matches(kModern))
        return "\\fmodern";
    return "\\fnil";
}

class Writer {
public:
    explicit Writer(const QTextDocument& document) : document_(document) {}

    QByteArray run() {
        bool firstParagraph = true;
        ParaProps currentPara;
        // Paragraph and run state carry over from block to block, because RTF keeps them until
        // they are changed.
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            const ParaProps para = paraProps(block.blockFormat());
            // The first block always gets a \pard; later blocks get one only when a property
            // differs, since paragraph properties persist until the next \pard.
            if (firstParagraph || !(para == currentPara)) {
                writePard(para);
                currentPara = para;
            }
            firstParagraph = false;
            bool empty = true;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || fragment.text().isEmpty())
                    continue;
                empty = false;
                switchTo(runProps(fragment.charFormat()));
                writeText(fragment.text(), body_);
            }
            // An empty block still takes the run state from the block's character format, so its
            // \par carries that font and size.
            if (empty)
                switchTo(runProps(block.charFormat()));
            writeWord("\\par");
            body_ += "\r\n";
            // The CR LF ends the \par word for the reader, so no space is owed before the next
            // text.
            delimiterPending_ = false;
        }

        // The header declares code page 1252 and font 0 as the default, which is also where fonts
        // past the limit fall back.
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0";
        const qreal tabDistance = document_.defaultTextOption().tabStopDistance();
        // \deftab is written only when the document sets a tab distance, and is at least one twip.
        if (tabDistance > 0)
            out += "\\deftab" + QByteArray::number(std::max(1, toTwips(tabDistance)));
        out += "{\\fonttbl";
        // Font table entries are written in first-use order; writeText's fontName mode escapes ';'
        // as \'3b because ';' ends an entry.
        for (size_t i = 0; i < fonts_.size(); ++i) {
            out += "{\\f" + QByteArray::number(qulonglong(i)) +
                   familyWord(fonts_[i].hint, fonts_[i].name) + "\\fcharset0 ";
            writeText(fonts_[i].name, out, true);
            out += ";}";
        }
        out += "}\r\n";
        if (!colors_.empty()) {
            // The leading ';' is the empty entry 0, the automatic colour, so colors_[0] is
            // referenced as \cf1.
            out += "{\\colortbl ;";
            for (const QColor& c : colors_) {
                out += "\\red" + QByteArray::number(c.red()) + "\\green" +
                       QByteArray::number(c.green()) + "\\blue" + QByteArray::number(c.blue()) +
                       ';';
            }
            out += "}\r\n";
        }
        out += "\\viewkind4\\uc1";
        out += body_;
        out += '}';
        return out;
    }

private:
    ParaProps paraProps(const QTextBlockFormat& format) const {
        ParaProps p;
        const Qt::Alignment a = format.alignment();
        // Only one alignment is kept, checked in order centre, justify, right, otherwise left;
        // AlignJustify with AlignHCenter writes \qc.
        if (a & Qt::AlignHCenter)
            p.alignment = Qt::AlignHCenter;
        else if (a & Qt::AlignJustify)
            p.alignment = Qt::AlignJustify;
        else if (a & Qt::AlignRight)
            p.alignment = Qt::AlignRight;
        // The left indent adds indent levels at the document's indentWidth: a 10 px margin with
        // indent 2 at 40 px gives 90 px before conversion to twips.
        p.left = toTwips(format.leftMargin() + format.indent() * document_.indentWidth());
        p.right = toTwips(format.rightMargin());
        p.first = toTwips(format.textIndent());
        // Space before and after is never written negative; negative margins become 0.
        p.before = std::max(0, toTwips(format.topMargin()));
        p.after = std::max(0, toTwips(format.bottomMargin()));
        // Each tab keeps its Qt type; left tabs get only \tx with no type word.
        for (const QTextOption::Tab& tab : format.tabPositions())
            p.tabs.push_back({tab.type, std::max(0, toTwips(tab.position))});
        return p;
    }

    void writePard(const ParaProps& p) {
        writeWord("\\pard");
        if (p.alignment == Qt::AlignHCenter)
            writeWord("\\qc");
        else if (p.alignment == Qt::AlignRight)
            writeWord("\\qr");
        else if (p.alignment == Qt::AlignJustify)
            writeWord("\\qj");
        writeNumber("\\li", p.left);
        writeNumber("\\ri", p.right);
        writeNumber("\\fi", p.first);
        writeNumber("\\sb", p.before);
        writeNumber("\\sa", p.after);
        for (const TabStop& tab : p.tabs) {
            if (tab.type == QTextOption::RightTab)
                writeWord("\\tqr");
            else if (tab.type == QTextOption::CenterTab)
                writeWord("\\tqc");
            else if (tab.type == QTextOption::DelimiterTab)
                writeWord("\\tqdec");
            writeWord("\\tx" + QByteArray::number(tab.twips));
        }
    }

    // Zero values are left out, since \pard already resets paragraph properties to their defaults.
    void writeNumber(const char* word, int value) {
        if (value != 0)
            writeWord(word + QByteArray::number(value));
    }

    RunProps runProps(const QTextCharFormat& format) {
        // Properties the run leaves unset come from the document's default font, so a run that
        // only sets bold still gets the default face and size.
        const QFont font = format.font().resolve(document_.defaultFont());
        RunProps r;
        // A name of nothing but marks reads back as no name, which is the default face.
        QString family = faceOf(font);
        if (family.isEmpty())
            family = faceOf(document_.defaultFont());
        r.font = fontIndex(family, font.styleHint());
        // The size is the point size, else the pixel size converted, else 12 pt; 10.5 pt gives 21
        // half-points.
        qreal points = font.pointSizeF();
        if (points <= 0 && font.pixelSize() > 0)
            points = font.pixelSize() * kPointsPerPixel;
        if (points <= 0)
            points = 12;
        r.halfPoints = std::clamp(qRound(points * 2), 1, kMaxHalfPoints);
        r.bold = font.bold();
        r.italic = font.italic();
        r.underline = font.underline();
        r.strike = font.strikeOut();
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            r.vertical = 1;
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            r.vertical = -1;
        r.foreground = colorIndex(format, QTextFormat::ForegroundBrush);
        r.background = colorIndex(format, QTextFormat::BackgroundBrush);
        return r;
    }

    // Past the limit a face is written as the first one, the document's \deff0.
    int fontIndex(const QString& name, QFont::StyleHint hint) {
        // Faces are keyed by their name as read back, so the same name with another style hint
        // reuses the first entry and its hint.
        if (const auto found = fontIndexes_.constFind(name); found != fontIndexes_.constEnd())
            return *found;
        if (fonts_.size() >= size_t(kMaxFonts))
            return 0;
        fonts_.push_back({name, hint});
        fontIndexes_.insert(name, int(fonts_.size() - 1));
        return int(fonts_.size() - 1);
    }

    // 0, the automatic colour, when the format leaves the brush unset.
    int colorIndex(const QTextCharFormat& format, QTextFormat::Property property) {
        if (!format.hasProperty(property))
            return 0;
        const QBrush brush = format.brushProperty(property);
        if (brush.style() == Qt::NoBrush)
            return 0;
        // Colours are keyed by RGB alone; alpha is dropped, so two brushes differing only in alpha
        // share one entry.
        const QRgb rgb = brush.color().toRgb().rgb();
        if (const auto found = colorIndexes_.constFind(rgb); found != colorIndexes_.constEnd())
            return *found;
        // Entry 0 of the table is the automatic colour, which also stands for
        // every colour past the limit.
        if (colors_.size() + 1 >= size_t(kMaxColors))
            return 0;
        colors_.push_back(QColor::fromRgb(rgb));
        colorIndexes_.insert(rgb, int(colors_.size()));
        return int(colors_.size());
    }

    // Writes only the words whose value differs from the last run's state, then takes the new
    // state as current.
    void switchTo(const RunProps& r) {
        if (r.font != current_.font)
            writeWord("\\f" + QByteArray::number(r.font));
        if (r.halfPoints != current_.halfPoints)
            writeWord("\\fs" + QByteArray::number(r.halfPoints));
        if (r.bold != current_.bold)
            writeWord(r.bold ? "\\b" : "\\b0");
        if (r.italic != current_.italic)
            writeWord(r.italic ? "\\i" : "\\i0");
        if (r.underline != current_.underline)
            writeWord(r.underline ? "\\ul" : "\\ulnone");
        if (r.strike != current_.strike)
            writeWord(r.strike ? "\\strike" : "\\strike0");
        if (r.vertical != current_.vertical)
            writeWord(r.vertical > 0 ? "\\super" : r.vertical < 0 ? "\\sub" : "\\nosupersub");
        if (r.foreground != current_.foreground)
            writeWord("\\cf" + QByteArray::number(r.foreground));
        if (r.background != current_.background)
            writeWord("\\highlight" + QByteArray::number(r.background));
        current_ = r;
    }

    // Every control word leaves a delimiter pending until text or an explicit delimiter follows.
    void writeWord(const QByteArray& word) {
        body_ += word;
        delimiterPending_ = true;
    }

    // A control word ends at the first character that is not a letter or
    // digit; a space is needed only before text that would extend it.
    void writeLiteral(char c, QByteArray& out) {
        // Pending delimiters apply only to the body; font names follow "\fcharset0 ", whose space
        // already ends the word.
        if (&out == &body_ && delimiterPending_) {
            // '-' extends a word because a digit after it would read as a negative parameter. A
            // leading space is doubled because the reader consumes the first space as the
            // delimiter.
            const bool extends = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                 (c >= '0' && c <= '9') || c == ' ' || c == '-';
            if (extends)
                out += ' ';
        }
        out += c;
        if (&out == &body_)
            delimiterPending_ = false;
    }

    // `isWord`: the escape is a control word that a following letter would extend.
    void writeEscape(const QByteArray& escape, QByteArray& out, bool isWord = false) {
        out += escape;
        if (&out == &body_)
            delimiterPending_ = isWord;
    }

    void writeText(const QString& text, QByteArray& out, bool fontName = false) {
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            // Braces and backslash become control symbols, which end themselves and leave no
            // delimiter pending.
            if (c == u'\\' || c == u'{' || c == u'}') {
                writeEscape(QByteArray("\\") + char(c), out);
            } else if (fontName && c == u';') {
                writeEscape("\\'3b", out);
            } else if (c == u'\t') {
                // \tab and \line are control words, so a letter right after them needs a
                // separating space.
                writeEscape("\\tab", out, true);
            } else if (c == QChar::LineSeparator) {
                writeEscape("\\line", out, true);
            } else if (c == 0x00A0) {
                writeEscape("\\~", out);
            } else if (c == 0x00AD) {
                writeEscape("\\-", out);
            } else if (c == 0x2011) {
                writeEscape("\\_", out);
            } else if (isStructure(c)) {
                continue;
            } else if (c < 0x7F) {
                writeLiteral(char(c), out);
            } else if (const int byte = UnicodeToWindows1252(ch); byte >= 0) {
                // é (U+00E9) maps to byte 0xE9 and is written \'e9; single-digit bytes are padded
                // to two hex digits.
                writeEscape("\\'" + QByteArray::number(byte, 16).rightJustified(2, '0'), out);
            } else {
                // \u takes a signed 16-bit number; the fallback is one '?'.
                writeEscape("\\u" + QByteArray::number(int(static_cast<short>(c))) + '?', out);
            }
        }
    }

    const QTextDocument& document_;
    QByteArray body_;
    bool delimiterPending_ = false;
    RunProps current_;
    std::vector<FontEntry> fonts_;
    QHash<QString, int> fontIndexes_;
    std::vector<QColor> colors_;
    QHash<QRgb, int> colorIndexes_;
};

} // namespace

// Each call uses a fresh Writer, since the tables and run state build up inside it.
QByteArray Write(const QTextDocument& document) {
    return Writer(document).run();
}

// Converts the bytes to a QString one character per byte.
QString WriteString(const QTextDocument& document) {
    return QString::fromLatin1(Write(document));
}

} // namespace richtext

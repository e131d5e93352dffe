/*
 * Parses RTF text into a QTextDocument. A Reader pulls tokens from a Tokenizer and keeps a stack
 * of group states, saved at '{' and restored at '}'. It sends each control word, by the group's
 * destination, to the font-table, colour-table or text handler. Text collects into runs of equal
 * character properties and is inserted using cached QTextCharFormats. A paragraph's new block is
 * only inserted once something follows, and 8-bit bytes decode through the current font's or the
 * document's code page. SafeTextChar and SplitPlainLines give plain text the same character
 * filtering that the reader applies.
 */
#include "platform/richtext/RtfReader.h"

#include "platform/core/Windows1252.h"
#include "platform/richtext/CodePages.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RtfKeywords.h"
#include "platform/richtext/RtfTokenizer.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace richtext::detail {

namespace {

// Word's own limits; anything beyond them is nonsense and is clamped.
constexpr int kMaxHalfPoints = 3276;
constexpr int kMaxTwips = 31680;
// Further \tx words in a paragraph are dropped, though each one still resets the pending tab type.
constexpr int kMaxTabStops = 64;
constexpr int kMaxUnicodeSkip = 255;

enum class Destination : unsigned char { None, Text, FontTable, ColorTable, Skip };

// A run's font number that no font table holds, so the run has no family.
constexpr int kNoFontFamily = -2;

// Compared and hashed as a whole, so a new run starts whenever any field differs. The defaults are
// exactly what \plain restores.
struct CharProps {
    int font = -1; // -1: the \deff font
    int halfPoints = 0;
    int foreground = 0; // colour table index; 0 is the automatic colour
    int background = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    // The field is bound to -1, 0 or 1, which the bit packing in qHash relies on.
    signed char vertical = 0; // 1 superscript, -1 subscript

    bool operator==(const CharProps& o) const {
        return font == o.font && halfPoints == o.halfPoints && foreground == o.foreground &&
               background == o.background && bold == o.bold && italic == o.italic &&
               underline == o.underline && strike == o.strike && hidden == o.hidden &&
               vertical == o.vertical;
    }
    bool operator!=(const CharProps& o) const { return !(*this == o); }
};

// The defaults are exactly what \pard restores.
struct ParaProps {
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftTwips = 0;
    int rightTwips = 0;
    int firstTwips = 0;
    int beforeTwips = 0;
    int afterTwips = 0;
    // Set by \tqr, \tqc or \tqdec and used by the next \tx, which then resets it to LeftTab.
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    QList<QTextOption::Tab> tabs; // shared, so saving a group's state copies no stops
};

// Everything RTF saves at '{' and restores at '}'.
struct State {
    CharProps chars;
    ParaProps para;
    Destination destination = Destination::Text;
    Destination uprRestore = Destination::None;
    int unicodeSkip = 1;
};

struct FontEntry {
    QString name;
    QFont::StyleHint hint = QFont::AnyStyle;
    int charset = -1; // -1: not given
    int codePage = 0; // 0: the document's
};

// True only for a font named Symbol (any letter case) with no \fcharset or with \fcharset2. For
// example, "symbol" with \fcharset0 is not treated as a symbol font.
bool isSymbolFont(const FontEntry& font) {
    return (font.charset < 0 || font.charset == 2) &&
           font.name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

// Everything that tells one run's format from another's.
size_t qHash(const CharProps& p, size_t seed = 0) {
    // The five flags fill bits 0 to 4 and vertical+1 (0, 1 or 2) fills bits 5 and 6, so every
    // field that operator== compares also feeds the hash.
    return qHashMulti(seed, p.font, p.halfPoints, p.foreground, p.background,
                      (p.bold << 0) | (p.italic << 1) | (p.underline << 2) | (p.strike << 3) |
                          (p.hidden << 4) | ((p.vertical + 1) << 5));
}

// Each Reader is built and run exactly once per document, by ReadRtf; its fields hold the parse
// state between tokens.
class Reader {
public:
    Reader(QTextDocument* document, const QString& rtf, bool fromBytes)
        : document_(document), tokens_(rtf), cursor_(document), fromBytes_(fromBytes) {}

    // The base frame pushed first stands for the outermost level and is never popped. The whole
    // import sits in one edit block.
    void run() {
        stack_.push_back(Frame{});
        cursor_.beginEditBlock();
        for (;;) {
            const Token token = tokens_.next();
            // A byte is either a \'hh escape or, when reading from bytes, a raw character of 0x80
            // or above.
            const bool byte = token.kind == Token::Byte || isRawByte(token);
            // Bytes of a multi-byte code page decode together, in the state they came in.
            if (!byte && !pendingBytes_.isEmpty())
                flushBytes();
            if (token.kind == Token::End)
                break;
            if (skipFallback_ > 0) {
                if (token.kind != Token::OpenGroup && token.kind != Token::CloseGroup) {
                    --skipFallback_;
                    if (token.kind == Token::Word && token.word == "bin")
                        tokens_.skip(std::max(token.param, 0));
                    continue;
                }
                skipFallback_ = 0;
            }
            // Only the token right after '{' sees groupStart as true; handleSymbol uses it to
            // recognise \*.
            const bool groupStart = groupJustOpened_;
            groupJustOpened_ = token.kind == Token::OpenGroup;
            if (token.kind == Token::OpenGroup) {
                ++depth_;
                // Opening a group copies nothing; it only counts one more group sharing the top
                // frame's state.
                ++stack_.back().repeats;
            } else if (token.kind == Token::CloseGroup) {
                // A false return means the outermost group has closed, so any tokens after it are
                // ignored.
                if (!closeGroup())
                    break;
            } else if (token.kind == Token::Word) {
                handleWord(token);
            } else if (token.kind == Token::Symbol) {
                handleSymbol(token.ch, groupStart);
            } else if (byte) {
                // A raw character is turned back into its Windows-1252 byte so that it decodes in
                // the code page of its text.
                handleByte(token.kind == Token::Byte ? token.ch : UnicodeToWindows1252(token.ch));
            } else {
                handleLiteral(token.ch);
            }
        }
        // Runs before endEditBlock so the final run and paragraph format are part of the same
        // edit.
        finish();
        cursor_.endEditBlock();
    }

private:
    // Nested groups that change nothing share one saved state, so even a
    // hundred thousand bare braces cost a counter, not a copy each.
    struct Frame {
        State state;
        // The number of open groups that still share this frame's state, because none of them has
        // changed anything yet.
        size_t repeats = 0;
    };

    const State& state() const { return stack_.back().state; }
    // Copy on write. If groups share the top frame, one of them splits off into a frame of its own
    // before any change. Example: with "{{{\b", repeats goes to 3; \b lowers it to 2 and pushes a
    // copy with 0; the first '}' pops the copy and the next two decrement repeats.
    State& mutableState() {
        Frame& top = stack_.back();
        if (top.repeats > 0) {
            --top.repeats;
            // The state is copied before push_back because push_back may reallocate the vector and
            // invalidate `top`.
            State copy = top.state;
            stack_.push_back(Frame{std::move(copy), 0});
        }
        return stack_.back().state;
    }

    // False once the outermost group has closed: the document ends there.
    bool closeGroup() {
        // A font entry whose group closes without ';' is still kept; this runs while the closing
        // group's state is still on top.
        if (state().destination == Destination::FontTable)
            commitFont();
        Frame& top = stack_.back();
        // A shared frame gives up one repeat. Only a frame of its own is popped, and the base
        // frame never is.
        if (top.repeats > 0)
            --top.repeats;
        else if (stack_.size() > 1)
            stack_.pop_back();
        // A '}' with no group open ends the document.
        if (depth_ == 0)
            return false;
        // Example: the '}' that closes "{\rtf1 ...}" takes depth_ from 1 to 0 and returns false.
        return --depth_ > 0;
    }

    static int clampTwips(int value) { return std::clamp(value, -kMaxTwips, kMaxTwips); }
    // \b and \b1 turn a property on; only an explicit 0, as in \b0, turns it off.
    static bool toggle(const Token& t) { return !t.hasParam || t.param != 0; }

    void handleWord(const Token& t) {
        const KeywordInfo info = FindKeyword(t.word);
        const Destination destination = state().destination;

        if (info.keyword == Keyword::Binary) {
            // \bin without a parameter skips nothing, and a negative count is read as 0.
            tokens_.skip(t.hasParam ? std::max(t.param, 0) : 0);
            return;
        }
        if (info.keyword == Keyword::Ud) {
            if (state().uprRestore != Destination::None) {
                State& s = mutableState();
                s.destination = s.uprRestore;
                s.uprRestore = Destination::None;
            }
            return;
        }
        if (destination == Destination::Skip)
            return;
        if (info.keyword == Keyword::Upr) {
            State& s = mutableState();
            s.uprRestore = s.destination;
            s.destination = Destination::Skip;
            return;
        }
        if (info.keyword == Keyword::SkipDestination) {
            mutableState().destination = Destination::Skip;
            return;
        }
        if (info.keyword == Keyword::UnicodeSkip) {
            mutableState().unicodeSkip = std::clamp(t.hasParam ? t.param : 1, 0, kMaxUnicodeSkip);
            return;
        }
        if (info.keyword == Keyword::Unicode) {
            if (!t.hasParam)
                return;
            // A number no UTF-16 unit has names no character: dropped, fallback and all.
            if (t.param >= -32768 && t.param <= 0xFFFF) {
                // Negative values wrap to high units. For example, -4064 becomes 0xF020, which
                // isSymbolPrivateUse may send to handleSymbolByte as byte 0x20.
                const auto code = static_cast<char16_t>(t.param);
                if (isSymbolPrivateUse(code))
                    handleSymbolByte(code & 0xFF);
                else
                    handleChar(code, true);
            }
            // Set even when the number was out of range and dropped, so its fallback is discarded
            // as well.
            skipFallback_ = state().unicodeSkip;
            return;
        }
        // Skip and None destinations ignore every word that reaches this point.
        switch (destination) {
        case Destination::FontTable:
            handleFontTableWord(info.keyword, t);
            return;
        case Destination::ColorTable:
            handleColorTableWord(info.keyword, t);
            return;
        case Destination::Text:
            handleTextWord(info, t);
            return;
        default:
            return;
        }
    }

    // Words here only fill pendingFont_; the entry is stored by commitFont.
    void handleFontTableWord(Keyword keyword, const Token& t) {
        switch (keyword) {
        case Keyword::Font:
            // A new \f first commits the previous entry, in case that entry lacked its ';'.
            commitFont();
            // \f without a parameter is numbered 0. The number being set is what later lets
            // commitFont store the entry.
            pendingFontNumber_ = t.hasParam ? t.param : 0;
            break;
        case Keyword::FontFamilyNil:
        case Keyword::FontFamilyTech:
            pendingFont_.hint = QFont::AnyStyle;
            break;
        case Keyword::FontFamilyRoman:
            pendingFont_.hint = QFont::Serif;
            break;
        case Keyword::FontFamilySwiss:
            pendingFont_.hint = QFont::SansSerif;
            break;
        case Keyword::FontFamilyModern:
            pendingFont_.hint = QFont::TypeWriter;
            break;
        case Keyword::FontFamilyScript:
            pendingFont_.hint = QFont::Cursive;
            break;
        case Keyword::FontFamilyDecor:
            pendingFont_.hint = QFont::Decorative;
            break;
        case Keyword::FontCharset:
            // A negative charset is clamped to 0, so it still counts as given.
            pendingFont_.charset = std::max(t.hasParam ? t.param : 0, 0);
            break;
        case Keyword::FontCodePage:
            // 0 means the font follows the document's code page.
            pendingFont_.codePage = std::max(t.hasParam ? t.param : 0, 0);
            break;
        default:
            break;
        }
    }

    void handleColorTableWord(Keyword keyword, const Token& t) {
        // A missing parameter gives 0. Every component is clamped to 0 through 255.
        const int value = std::clamp(t.hasParam ? t.param : 0, 0, 255);
        if (keyword == Keyword::Red)
            pendingColor_.setRed(value);
        else if (keyword == Keyword::Green)
            pendingColor_.setGreen(value);
        else if (keyword == Keyword::Blue)
            pendingColor_.setBlue(value);
        else
            return;
        // Any one component marks the entry as set. An entry with none, as in a bare ';', becomes
        // an invalid QColor, which means the automatic colour.
        pendingColorSet_ = true;
    }

    void handleTextWord(const KeywordInfo& info, const Token& t) {
        // Any word without a parameter is read as if it had 0.
        const int param = t.hasParam ? t.param : 0;
        switch (info.keyword) {
        case Keyword::FontTable:
            mutableState().destination = Destination::FontTable;
            break;
        case Keyword::ColorTable:
            mutableState().destination = Destination::ColorTable;
            // A new \colortbl starts the colour list again, so a second table replaces the first.
            colors_.clear();
            pendingColorSet_ = false;
            break;
        case Keyword::DefaultFont:
            // Used for any run whose font is -1.
            defaultFont_ = param;
            break;
        case Keyword::DefaultTab:
            // \deftab0 and negative values are ignored; larger values are capped at kMaxTwips.
            if (param > 0)
                setDefaultTab(std::min(param, kMaxTwips));
            break;
        case Keyword::AnsiCodePage:
            if (param > 0)
                setDocumentCodePage(param);
            break;
        case Keyword::MacCharset:
            setDocumentCodePage(10000);
            break;
        case Keyword::PcCharset:
            setDocumentCodePage(437);
            break;
        case Keyword::Pc850Charset:
            setDocumentCodePage(850);
            break;
        case Keyword::Plain:
            // Resets only the character properties; paragraph properties and destination stay as
            // they are.
            mutableState().chars = CharProps{};
            break;
        case Keyword::Bold:
            mutableState().chars.bold = toggle(t);
            break;
        case Keyword::Italic:
            mutableState().chars.italic = toggle(t);
            break;
        case Keyword::Underline:
            mutableState().chars.underline = toggle(t);
            break;
        case Keyword::UnderlineNone:
            mutableState().chars.underline = false;
            break;
        case Keyword::Strike:
            mutableState().chars.strike = toggle(t);
            break;
        case Keyword::Hidden:
            mutableState().chars.hidden = toggle(t);
            break;
        case Keyword::Font:
            // Any negative font number falls back to the \deff font.
            mutableState().chars.font = param < 0 ? -1 : param;
            break;
        case Keyword::FontSize:
            // \fs0 or a negative size leaves the size unset.
            mutableState().chars.halfPoints = param > 0 ? std::min(param, kMaxHalfPoints) : 0;
            break;
        case Keyword::Foreground:
            mutableState().chars.foreground = std::max(param, 0);
            break;
        case Keyword::Background:
            mutableState().chars.background = std::max(param, 0);
            break;
        case Keyword::Super:
            mutableState().chars.vertical = 1;
            break;
        case Keyword::Sub:
            mutableState().chars.vertical = -1;
            break;
        case Keyword::NoSuperSub:
            mutableState().chars.vertical = 0;
            break;
        case Keyword::Pard:
            mutableState().para = ParaProps{};
            break;
        case Keyword::AlignLeft:
            mutableState().para.alignment = Qt::AlignLeft;
            break;
        case Keyword::AlignCenter:
            mutableState().para.alignment = Qt::AlignHCenter;
            break;
        case Keyword::AlignRight:
            mutableState().para.alignment = Qt::AlignRight;
            break;
        case Keyword::AlignJustify:
            mutableState().para.alignment = Qt::AlignJustify;
            break;
        case Keyword::LeftIndent:
            mutableState().para.leftTwips = clampTwips(param);
            break;
        case Keyword::RightIndent:
            mutableState().para.rightTwips = clampTwips(param);
            break;
        case Keyword::FirstIndent:
            mutableState().para.firstTwips = clampTwips(param);
            break;
        case Keyword::SpaceBefore:
            mutableState().para.beforeTwips = std::clamp(param, 0, kMaxTwips);
            break;
        case Keyword::SpaceAfter:
            mutableState().para.afterTwips = std::clamp(param, 0, kMaxTwips);
            break;
        case Keyword::TabRight:
            mutableState().para.nextTabType = QTextOption::RightTab;
            break;
        case Keyword::TabCenter:
            mutableState().para.nextTabType = QTextOption::CenterTab;
            break;
        case Keyword::TabDecimal:
            mutableState().para.nextTabType = QTextOption::DelimiterTab;
            break;
        case Keyword::TabStop: {
            ParaProps& para = mutableState().para;
            // Stops past kMaxTabStops are dropped. Positions are clamped to 0 through kMaxTwips
            // before conversion to pixels, and only decimal tabs align on '.'.
            if (para.tabs.size() < kMaxTabStops) {
                const qreal position = std::clamp(param, 0, kMaxTwips) / kTwipsPerPixel;
                const QChar delimiter =
                    para.nextTabType == QTextOption::DelimiterTab ? QLatin1Char('.') : QChar();
                para.tabs.emplace_back(position, para.nextTabType, delimiter);
            }
            // The type is reset even when the stop was dropped, so it never carries over to a
            // later \tx.
            para.nextTabType = QTextOption::LeftTab;
            break;
        }
        case Keyword::Par:
            endParagraph();
            break;
        case Keyword::Line:
            appendText(QChar::LineSeparator);
            break;
        case Keyword::Tab:
            appendText(u'\t');
            break;
        case Keyword::Cell:
            // Tabs go between cells, so the one after a cell waits for the next cell.
            if (cellSeparatorPending_) {
                cellSeparatorPending_ = false;
                // Example: "a\cell b\cell\row" gives "a", a tab and then "b". The tab left pending
                // by the last \cell is cleared by the \row's endParagraph.
                appendText(u'\t');
            }
            // Left pending until text follows, so a trailing \cell adds no tab.
            cellSeparatorPending_ = true;
            break;
        case Keyword::Character:
            appendText(info.character);
            break;
        default:
            break;
        }
    }

    // `groupStart`: the symbol came right after '{', the only place \* marks a destination.
    void handleSymbol(char16_t c, bool groupStart) {
        // Escaped braces and backslashes are text. Other symbols become fixed Unicode characters,
        // and unknown symbols are ignored.
        switch (c) {
        case u'\\':
        case u'{':
        case u'}':
            handleChar(c, true);
            break;
        case u'*':
            // \* anywhere other than right after '{' is ignored.
            if (groupStart && state().destination != Destination::Skip)
                mutableState().destination = Destination::Skip;
            break;
        case u'~':
            handleChar(0x00A0, true);
            break;
        case u'-':
            handleChar(0x00AD, true);
            break;
        case u'_':
            handleChar(0x2011, true);
            break;
        case u'\r':
        case u'\n':
            // A backslash before a line break ends the paragraph, but only in text.
            if (state().destination == Destination::Text)
                endParagraph();
            break;
        default:
            break;
        }
    }

    // A character of the RTF source itself; in the Symbol font its bytes are
    // the font's own characters.
    void handleLiteral(char16_t c) {
        // In text set in a Symbol font, printable ASCII stands for the font's own glyphs, so it is
        // mapped through SymbolToUnicode.
        if (c >= 0x20 && c < 0x80 && state().destination == Destination::Text &&
            textCodePage() == kCodePageSymbol) {
            handleSymbolByte(c);
            return;
        }
        handleChar(c, false);
    }

    // Raw 8-bit characters of a file read as bytes are bytes of the code page.
    bool isRawByte(const Token& t) const {
        return fromBytes_ && t.kind == Token::Char && t.ch >= 0x80;
    }

    // The code page depends on the destination: text uses the current font's code page, the font
    // table uses the pending font's \cpg or charset, and anything else uses Windows-1252.
    void handleByte(int byte) {
        int codePage = kCodePageWindows1252;
        if (state().destination == Destination::Text)
            codePage = textCodePage();
        else if (state().destination == Destination::FontTable)
            codePage =
                pendingFont_.codePage ? pendingFont_.codePage : codePageOf(pendingFont_.charset);
        const auto value = static_cast<unsigned char>(byte);
        if (codePage == kCodePageWindows1252) {
            handleChar(Windows1252ToUnicode(value).unicode(), true);
        } else if (codePage == kCodePageSymbol) {
            handleSymbolByte(value);
        } else {
            // Other code pages are buffered here. run() flushes the buffer at the next token that
            // is not a byte, so a lead byte and its trail byte decode together.
            pendingCodePage_ = codePage;
            pendingBytes_.append(static_cast<char>(value));
        }
    }

    void flushBytes() {
        // The decoded characters are handled as escaped, in whatever destination is current when
        // the flush happens.
        const QString text = decoder_.Decode(pendingBytes_, pendingCodePage_);
        pendingBytes_.clear();
        for (const QChar c : text)
            handleChar(c.unicode(), true);
    }

    // Returns the document's code page when there is no charset, when the charset has no code
    // page, or when it maps to the symbol page.
    int codePageOf(int charset) const {
        const int codePage = charset < 0 ? 0 : CodePageOfCharset(charset);
        // Other symbol fonts than Symbol have no Unicode mapping to follow.
        return codePage && codePage != kCodePageSymbol ? codePage : documentCodePage_;
    }

    // The code page of text in the current font; remembered for the last font
    // number asked, since it is asked for every character.
    int textCodePage() {
        // Font -1 means the \deff font.
        const int number = state().chars.font >= 0 ? state().chars.font : defaultFont_;
        // commitFont and setDocumentCodePage reset codePageFont_ to kNoFont, since either can
        // change the result.
        if (number != codePageFont_) {
            codePageFont_ = number;
            const auto font = fonts_.constFind(number);
            if (font == fonts_.constEnd())
                fontCodePage_ = documentCodePage_;
            else if (font->codePage)
                fontCodePage_ = font->codePage;
            else
                fontCodePage_ = isSymbolFont(*font) ? kCodePageSymbol : codePageOf(font->charset);
        }
        return fontCodePage_;
    }

    // Writers give a symbol font's characters as \u in the private use area
    // at U+F000 too, where no other font has them.
    bool isSymbolPrivateUse(char16_t code) {
        // Only in text whose current font resolves to the symbol code page; the low byte then goes
        // through SymbolToUnicode.
        return code >= 0xF020 && code <= 0xF0FF && state().destination == Destination::Text &&
               textCodePage() == kCodePageSymbol;
    }

    // Once Unicode, the Symbol font's characters need the font no more, and
    // are better without it: where a symbol-encoded face stands in for it,
    // Qt finds no Unicode glyphs in it and falls back to no other face.
    void handleSymbolByte(int byte) {
        // Passing fromSymbolFont makes appendText give the run kNoFontFamily.
        handleChar(SymbolToUnicode(static_cast<unsigned char>(byte)).unicode(), true, true);
    }

    // `escaped`: the character came from an escape, so it is never syntax
    // (a ';' from \'3b is part of a font name, not its end).
    void handleChar(char16_t c, bool escaped, bool fromSymbolFont = false) {
        switch (state().destination) {
        case Destination::Text:
            // Control characters other than tab come through only when escaped, and appendText
            // drops them anyway.
            if (c == u'\t' || c >= 0x20 || escaped)
                appendText(c, fromSymbolFont);
            break;
        case Destination::FontTable:
            // An unescaped ';' ends a font entry. Characters below 0x20 never become part of a
            // name.
            if (c == u';' && !escaped)
                commitFont();
            else if (c >= 0x20)
                pendingFont_.name.append(QChar(c));
            break;
        case Destination::ColorTable:
            // In the colour table, only an unescaped ';' does anything; it ends the entry.
            if (c == u';' && !escaped)
                commitColor();
            break;
        default:
            break;
        }
    }

    void commitFont() {
        // An entry is stored only if \f gave it a number. Once kMaxFonts is reached, new numbers
        // are dropped, but existing ones can still be redefined.
        if (pendingFontNumber_ &&
            (fonts_.size() < kMaxFonts || fonts_.contains(*pendingFontNumber_))) {
            pendingFont_.name = pendingFont_.name.trimmed();
            fonts_.insert(*pendingFontNumber_, pendingFont_);
            // Cached formats and the cached code page both depend on the font table, so both are
            // invalidated.
            formats_.clear();
            codePageFont_ = kNoFont;
        }
        // The pending entry is always reset, whether it was stored or not.
        pendingFontNumber_.reset();
        pendingFont_ = FontEntry{};
    }

    void commitColor() {
        // Entries beyond kMaxColors are dropped. Cached formats depend on the colour list, so they
        // are cleared.
        if (colors_.size() < size_t(kMaxColors)) {
            colors_.push_back(pendingColorSet_ ? pendingColor_ : QColor());
            formats_.clear();
        }
        // Each entry starts from black with no component set.
        pendingColor_ = QColor(0, 0, 0);
        pendingColorSet_ = false;
    }

    void setDocumentCodePage(int codePage) {
        documentCodePage_ = codePage;
        // Forces textCodePage to recompute, since fonts may follow the document's code page.
        codePageFont_ = kNoFont;
    }

    void setDefaultTab(int twips) {
        QTextOption option = document_->defaultTextOption();
        option.setTabStopDistance(twips / kTwipsPerPixel);
        document_->setDefaultTextOption(option);
    }

    void appendText(char16_t c, bool fromSymbolFont = false) {
        // Hidden text is dropped entirely; it also triggers no pending cell tab or paragraph
        // block.
        if (state().chars.hidden)
            return;
        // U+2029 ends a paragraph.
        if (c == QChar::ParagraphSeparator) {
            endParagraph();
            return;
        }
        if (c < 0x20 && c != u'\t')
            return;
        if (cellSeparatorPending_) {
            // The flag is cleared before the recursive call, so the recursion stops after one tab.
            cellSeparatorPending_ = false;
            appendText(u'\t');
        }
        // Replaces the characters that SafeTextChar maps to U+FFFD.
        c = SafeTextChar(QChar(c)).unicode();
        if (paragraphPending_) {
            // The block for the paragraph after a \par is only inserted now that something fills
            // it.
            cursor_.insertBlock();
            paragraphPending_ = false;
        }
        CharProps props = state().chars;
        if (fromSymbolFont)
            props.font = kNoFontFamily;
        // Characters join the pending run while their properties match; any change writes the run
        // out first.
        if (!pendingText_.isEmpty() && pendingProps_ != props)
            flushText();
        if (pendingText_.isEmpty())
            pendingProps_ = props;
        pendingText_.append(QChar(c));
    }

    void flushText() {
        if (pendingText_.isEmpty())
            return;
        // Uses the properties the run began with, not the current state.
        cursor_.insertText(pendingText_, cachedFormat(pendingProps_));
        pendingText_.clear();
    }

    // Keyed by the full CharProps. Cleared whenever fonts or colours change, because formats are
    // built from both.
    const QTextCharFormat& cachedFormat(const CharProps& props) {
        auto found = formats_.find(props);
        if (found == formats_.end())
            found = formats_.insert(props, charFormat(props));
        return *found;
    }

    // A \par ends the current paragraph; the next one begins only when
    // something follows, because the last \par is the document's final mark.
    void endParagraph() {
        // A cell tab never carries over into the next paragraph.
        cellSeparatorPending_ = false;
        // Two \par words in a row insert the first one's deferred block here, giving an empty
        // paragraph. Example: "a\par\par b" gives "a", an empty paragraph, then "b".
        if (paragraphPending_)
            cursor_.insertBlock();
        flushText();
        // The paragraph takes the properties in force at its end, so \ql written just before \par
        // still applies.
        applyParagraphFormat();
        paragraphPending_ = true;
    }

    void finish() {
        // After a final \par, nothing more is needed; that paragraph was already formatted, and no
        // empty block is added.
        if (paragraphPending_)
            return;
        flushText();
        applyParagraphFormat();
    }

    void applyParagraphFormat() {
        // A fresh format replaces the whole block format. Zero-valued properties are left unset.
        const ParaProps& para = state().para;
        QTextBlockFormat format;
        format.setAlignment(para.alignment);
        if (para.leftTwips)
            format.setLeftMargin(para.leftTwips / kTwipsPerPixel);
        if (para.rightTwips)
            format.setRightMargin(para.rightTwips / kTwipsPerPixel);
        if (para.firstTwips)
            format.setTextIndent(para.firstTwips / kTwipsPerPixel);
        if (para.beforeTwips)
            format.setTopMargin(para.beforeTwips / kTwipsPerPixel);
        if (para.afterTwips)
            format.setBottomMargin(para.afterTwips / kTwipsPerPixel);
        if (!para.tabs.empty())
            format.setTabPositions(para.tabs);
        cursor_.setBlockFormat(format);
        // An empty paragraph still has a height, taken from its mark's format.
        if (cursor_.block().length() <= 1)
            cursor_.setBlockCharFormat(cachedFormat(state().chars));
    }

    QColor color(int index) const {
        // Index 0, the automatic colour, and indexes outside the table give an invalid colour,
        // which charFormat leaves unset.
        if (index <= 0 || index >= int(colors_.size()))
            return QColor();
        return colors_[index];
    }

    QTextCharFormat charFormat(const CharProps& props) const {
        QTextCharFormat format;
        // Font -1 resolves to \deff. A missing font, or one with an empty name, sets no family.
        const auto font = fonts_.constFind(props.font == -1 ? defaultFont_ : props.font);
        if (font != fonts_.constEnd() && !font->name.isEmpty()) {
            format.setFontFamilies({font->name});
            // Qt hashes a format's family list by its type alone; the single
            // family, hashed by its text, keeps formats of many fonts apart.
            format.setProperty(QTextFormat::FontFamily, font->name);
            if (font->hint != QFont::AnyStyle)
                format.setFontStyleHint(font->hint);
        }
        if (props.halfPoints > 0)
            format.setFontPointSize(props.halfPoints / 2.0);
        if (props.bold)
            format.setFontWeight(QFont::Bold);
        if (props.italic)
            format.setFontItalic(true);
        if (props.underline)
            format.setFontUnderline(true);
        if (props.strike)
            format.setFontStrikeOut(true);
        if (props.vertical)
            format.setVerticalAlignment(props.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                                           : QTextCharFormat::AlignSubScript);
        if (const QColor c = color(props.foreground); c.isValid())
            format.setForeground(c);
        if (const QColor c = color(props.background); c.isValid())
            format.setBackground(c);
        return format;
    }

    QTextDocument* document_;
    Tokenizer tokens_;
    QTextCursor cursor_;
    const bool fromBytes_;
    std::vector<Frame> stack_;
    // Counts the braces opened and not yet closed.
    size_t depth_ = 0;
    int skipFallback_ = 0;
    bool groupJustOpened_ = false;

    QHash<int, FontEntry> fonts_;
    int defaultFont_ = -1;
    // Empty until \f numbers the entry being read; commitFont stores nothing without it.
    std::optional<int> pendingFontNumber_;
    FontEntry pendingFont_;

    std::vector<QColor> colors_;
    QColor pendingColor_{0, 0, 0};
    bool pendingColorSet_ = false;

    QString pendingText_;
    CharProps pendingProps_;
    // Set by endParagraph; the next block is inserted only when text follows.
    bool paragraphPending_ = false;
    bool cellSeparatorPending_ = false;
    QHash<CharProps, QTextCharFormat> formats_;

    int documentCodePage_ = kCodePageWindows1252;
    QByteArray pendingBytes_;
    int pendingCodePage_ = kCodePageWindows1252;
    CodePageDecoder decoder_;
    static constexpr int kNoFont = INT_MIN;
    // The font number that fontCodePage_ was computed for. kNoFont forces the next textCodePage
    // call to compute it again.
    int codePageFont_ = kNoFont;
    int fontCodePage_ = kCodePageWindows1252;
};

// Control characters other than tab have no place in a text line, and the
// RTF reader drops them too, so plain and stored text agree.
QString safeLine(const QString& content, qsizetype from, qsizetype to) {
    // Keeps tabs and characters from 0x20 up, passed through SafeTextChar; every other control
    // character is dropped.
    QString line;
    line.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = content.at(i);
        if (c.unicode() >= 0x20 || c == u'\t')
            line.append(SafeTextChar(c));
    }
    return line;
}

} // namespace

void ReadRtf(QTextDocument* document, const QString& rtf, bool fromBytes) {
    // When fromBytes is true, raw characters of 0x80 or above are read as bytes of the active code
    // page.
    Reader(document, rtf, fromBytes).run();
}

QChar SafeTextChar(QChar c) {
    const char16_t code = c.unicode();
    // Only these three units are changed. Every other character is returned as it is.
    return code == 0xFDD0 || code == 0xFDD1 || code == 0xFFFC ? QChar(QChar::ReplacementCharacter)
                                                              : c;
}

// CR, LF, CRLF and U+2029 each end a line, and CRLF counts once. Example: "a\r\nb\n" gives "a",
// "b" and "". Empty content gives one empty line.
QStringList SplitPlainLines(const QString& content) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = content.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = content.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator) {
            lines.append(safeLine(content, start, i));
            // The LF after a CR is consumed here, so CRLF does not produce an extra empty line.
            if (c == u'\r' && i + 1 < size && content.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // The text after the last separator is always appended, even when it is empty.
    lines.append(safeLine(content, start, size));
    return lines;
}

} // namespace richtext::detail

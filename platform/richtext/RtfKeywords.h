#pragma once

#include <string_view>

// The RTF control words the reader acts on, each named by what it means to
// the reader. Several words may share one meaning (\sect, \page and \row end
// a paragraph as \par does); a word not listed is ignored.
namespace richtext::detail {

enum class Keyword {
    Unknown,
    // destinations
    FontTable,
    ColorTable,
    SkipDestination,
    Upr,
    Ud,
    // document
    DefaultFont,
    DefaultTab,
    AnsiCodePage,
    MacCharset,
    PcCharset,
    Pc850Charset,
    // font table
    FontFamilyNil,
    FontFamilyRoman,
    FontFamilySwiss,
    FontFamilyModern,
    FontFamilyScript,
    FontFamilyDecor,
    FontFamilyTech,
    FontCharset,
    FontCodePage,
    // colour table
    Red,
    Green,
    Blue,
    // character
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Hidden,
    Font,
    FontSize,
    Foreground,
    Background,
    Super,
    Sub,
    NoSuperSub,
    // paragraph
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    TabStop,
    TabRight,
    TabCenter,
    TabDecimal,
    // text
    Par,
    Line,
    Tab,
    Cell,
    Unicode,
    UnicodeSkip,
    Binary,
    Character,
};

struct KeywordInfo {
    Keyword keyword;
    char16_t character; // for Keyword::Character
};

// The meaning of a control word, without its parameter (\fs24 is "fs");
// Keyword::Unknown for one the reader does not act on.
KeywordInfo FindKeyword(std::string_view word);

} // namespace richtext::detail

/*
 * Maps RTF control words to the meanings the reader acts on. The table is a hash map built once,
 * by a lambda in a function-local static, on the first lookup. FindKeyword reads from it, and a
 * word missing from the table comes back as Keyword::Unknown with character 0. Many words share a
 * single meaning, and entries for Keyword::Character also carry the UTF-16 unit to insert.
 */
#include "platform/richtext/RtfKeywords.h"

#include <unordered_map>

namespace richtext::detail {

namespace {

// The keys are string_views of string literals, which live for the whole program, so the stored
// views never dangle.
const std::unordered_map<std::string_view, KeywordInfo>& keywords() {
    static const std::unordered_map<std::string_view, KeywordInfo> table = [] {
        std::unordered_map<std::string_view, KeywordInfo> t;
        // operator[] overwrites an existing entry, so a word added twice keeps its last meaning.
        // The character defaults to 0 and is read only for Keyword::Character.
        auto add = [&t](std::string_view word, Keyword k, char16_t ch = 0) { t[word] = {k, ch}; };
        add("fonttbl", Keyword::FontTable);
        add("colortbl", Keyword::ColorTable);
        add("upr", Keyword::Upr);
        add("ud", Keyword::Ud);
        // Groups whose content is not text of the document.
        for (std::string_view w :
             {"stylesheet",   "info",        "pict",        "header",     "headerl",
              "headerr",      "headerf",     "footer",      "footerl",    "footerr",
              "footerf",      "footnote",    "fldinst",     "object",     "objdata",
              "nonshppict",   "shp",         "shpinst",     "sp",         "sn",
              "sv",           "xe",          "tc",          "tcn",        "rxe",
              "txe",          "pn",          "filetbl",     "listtable",  "listoverridetable",
              "revtbl",       "rsidtbl",     "generator",   "themedata",  "colorschememapping",
              "latentstyles", "datastore",   "xmlnstbl",    "private",    "template",
              "docvar",       "userprops",   "ftnsep",      "ftnsepc",    "ftncn",
              "aftnsep",      "aftnsepc",    "aftncn",      "background", "pgdsctbl",
              "annotation",   "atnid",       "atnauthor",   "bkmkstart",  "bkmkend",
              "mmathPr",      "listpicture", "protusertbl", "panose",     "falt",
              "fname",        "blipuid",     "datafield",   "formfield",  "picprop",
              "author",       "operator",    "title",       "subject",    "keywords",
              "comment",      "doccomm",     "company",     "category",   "manager",
              "hlinkbase",    "creatim",     "revtim",      "printim",    "buptim",
              "nextfile",     "fchars",      "lchars"})
            add(w, Keyword::SkipDestination);
        add("deff", Keyword::DefaultFont);
        add("deftab", Keyword::DefaultTab);
        add("ansicpg", Keyword::AnsiCodePage);
        // These charset words take no parameter; the reader sets a fixed document code page for
        // each.
        add("mac", Keyword::MacCharset);
        add("pc", Keyword::PcCharset);
        add("pca", Keyword::Pc850Charset);
        add("fcharset", Keyword::FontCharset);
        add("cpg", Keyword::FontCodePage);
        add("fnil", Keyword::FontFamilyNil);
        add("froman", Keyword::FontFamilyRoman);
        add("fswiss", Keyword::FontFamilySwiss);
        add("fmodern", Keyword::FontFamilyModern);
        add("fscript", Keyword::FontFamilyScript);
        add("fdecor", Keyword::FontFamilyDecor);
        add("ftech", Keyword::FontFamilyTech);
        // \fbidi shares the Nil meaning, so it gives the font no style hint.
        add("fbidi", Keyword::FontFamilyNil);
        add("red", Keyword::Red);
        add("green", Keyword::Green);
        add("blue", Keyword::Blue);
        add("plain", Keyword::Plain);
        // Bold, like the other toggles, is on for \b or \b1 and off for \b0.
        add("b", Keyword::Bold);
        add("i", Keyword::Italic);
        // Every underline style collapses into one on/off underline; the style itself is lost.
        for (std::string_view w : {"ul", "uld", "uldb", "ulw", "ulwave", "uldash", "uldashd",
                                   "uldashdd", "ulth", "ulthd", "ulthdash", "ulhwave", "ulldash",
                                   "ululdbwave", "ulthldash", "ulthdashd", "ulthdashdd"})
            add(w, Keyword::Underline);
        add("ulnone", Keyword::UnderlineNone);
        add("strike", Keyword::Strike);
        // Double strike is read as plain strike.
        add("striked", Keyword::Strike);
        add("v", Keyword::Hidden);
        add("f", Keyword::Font);
        add("fs", Keyword::FontSize);
        add("cf", Keyword::Foreground);
        add("cb", Keyword::Background);
        // \highlight and \chcbpat are both read as a colour-table index for the background, as \cb
        // is.
        add("highlight", Keyword::Background);
        add("chcbpat", Keyword::Background);
        add("super", Keyword::Super);
        add("sub", Keyword::Sub);
        add("nosupersub", Keyword::NoSuperSub);
        add("pard", Keyword::Pard);
        add("ql", Keyword::AlignLeft);
        add("qc", Keyword::AlignCenter);
        add("qr", Keyword::AlignRight);
        add("qj", Keyword::AlignJustify);
        // Distributed alignment is shown as justified.
        add("qd", Keyword::AlignJustify);
        add("li", Keyword::LeftIndent);
        // \lin and \rin are read exactly as \li and \ri.
        add("lin", Keyword::LeftIndent);
        add("ri", Keyword::RightIndent);
        add("rin", Keyword::RightIndent);
        add("fi", Keyword::FirstIndent);
        add("sb", Keyword::SpaceBefore);
        add("sa", Keyword::SpaceAfter);
        add("tx", Keyword::TabStop);
        add("tqr", Keyword::TabRight);
        add("tqc", Keyword::TabCenter);
        add("tqdec", Keyword::TabDecimal);
        add("par", Keyword::Par);
        // Section, page and row ends all end the paragraph, just as \par does.
        add("sect", Keyword::Par);
        add("page", Keyword::Par);
        add("row", Keyword::Par);
        add("line", Keyword::Line);
        add("tab", Keyword::Tab);
        add("cell", Keyword::Cell);
        // A nested cell ends a cell as \cell does, so nested tables flatten into tab-separated
        // text.
        add("nestcell", Keyword::Cell);
        add("u", Keyword::Unicode);
        add("uc", Keyword::UnicodeSkip);
        // The reader skips the number of raw data bytes given by \bin's parameter, whatever the
        // destination.
        add("bin", Keyword::Binary);
        // Each Character word is appended as text using the UTF-16 unit stored with it.
        add("emdash", Keyword::Character, 0x2014);
        add("endash", Keyword::Character, 0x2013);
        add("emspace", Keyword::Character, 0x2003);
        add("enspace", Keyword::Character, 0x2002);
        add("qmspace", Keyword::Character, 0x2005);
        add("bullet", Keyword::Character, 0x2022);
        add("lquote", Keyword::Character, 0x2018);
        add("rquote", Keyword::Character, 0x2019);
        add("ldblquote", Keyword::Character, 0x201C);
        add("rdblquote", Keyword::Character, 0x201D);
        add("zwbo", Keyword::Character, 0x200B);
        add("zwj", Keyword::Character, 0x200D);
        add("zwnj", Keyword::Character, 0x200C);
        add("ltrmark", Keyword::Character, 0x200E);
        add("rtlmark", Keyword::Character, 0x200F);
        return t;
    }();
    return table;
}

} // namespace

// The word must come without its backslash and parameter. Both calls to keywords() return the same
// static table, so comparing against end() is valid.
KeywordInfo FindKeyword(std::string_view word) {
    const auto found = keywords().find(word);
    return found == keywords().end() ? KeywordInfo{Keyword::Unknown, 0} : found->second;
}

} // namespace richtext::detail

/*
 * Exercises the rich-text module that reads RTF or plain text into a QTextDocument and writes a
 * document back as RTF. It checks detection, reading, writing, round trips, malformed input and
 * plain-text extraction. Reading tests turn the resulting document into TextRun values: runOf maps
 * one fragment's character format to the compared properties, and runsOf walks blocks and
 * fragments, merging neighbours whose formats match, so each expected paragraph is a short list of
 * runs. The read and plainOf helpers wrap ReadInto on a fresh document, and the parameterised
 * suites feed tables of ReadCase, MalformedCase and StableCase through shared test bodies. Write
 * tests build documents with QTextCursor, then search the written bytes for exact pieces or read
 * them back and compare.
 */
#include "platform/core/Windows1252.h"
#include "platform/richtext/RichText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// One run of text with the formatting the document gives it; unset
// properties stay empty, so a test sees what the reader actually set.
struct TextRun {
    QString text;
    QString font;
    // Zero means the format had no point size property, since runOf fills it only when
    // FontPointSize is present.
    qreal points = 0;
    QString style; // b i u s, ^ superscript, _ subscript
    // An invalid colour means no brush was set; PrintTo shows it as auto for the foreground and
    // none for the background.
    QColor color;
    QColor background;

    // Implicit from a QString, so expected runs can be written as TextRun("text") and refined with
    // the chained setters below, each of which returns *this.
    TextRun(QString t = QString()) : text(std::move(t)) {}
    TextRun& f(const QString& family) {
        font = family;
        return *this;
    }
    TextRun& pt(qreal size) {
        points = size;
        return *this;
    }
    TextRun& st(const QString& s) {
        style = s;
        return *this;
    }
    TextRun& fg(const QColor& c) {
        color = c;
        return *this;
    }
    TextRun& bg(const QColor& c) {
        background = c;
        return *this;
    }
    // Compares every property except the text; runsOf uses it to decide whether a fragment joins
    // the previous run, and the plain-text font test uses it to check formatting alone.
    bool sameFormat(const TextRun& o) const {
        return font == o.font && points == o.points && style == o.style && color == o.color &&
               background == o.background;
    }
    bool operator==(const TextRun& o) const { return text == o.text && sameFormat(o); }
};

// Found by gtest through argument lookup and used when printing a mismatched TextRun, so failures
// show each property by name.
void PrintTo(const TextRun& r, std::ostream* os) {
    *os << "{\"" << r.text.toStdString() << "\" font=" << r.font.toStdString() << " pt=" << r.points
        << " style=" << r.style.toStdString()
        << " fg=" << (r.color.isValid() ? r.color.name().toStdString() : "auto")
        << " bg=" << (r.background.isValid() ? r.background.name().toStdString() : "none") << "}";
}

using Blocks = std::vector<std::vector<TextRun>>;

// Only the first family is kept. Bold counts from QFont::Bold upward, so heavier weights also give
// b. Style letters are appended in a fixed order, b i u s and then ^ or _, which is why
// expectations read like "biu" or "bius^".
TextRun runOf(const QString& text, const QTextCharFormat& format) {
    TextRun r(text);
    r.font = format.fontFamilies().toStringList().value(0);
    if (format.hasProperty(QTextFormat::FontPointSize))
        r.points = format.fontPointSize();
    if (format.fontWeight() >= QFont::Bold)
        r.style += u'b';
    if (format.fontItalic())
        r.style += u'i';
    if (format.fontUnderline())
        r.style += u'u';
    if (format.fontStrikeOut())
        r.style += u's';
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        r.style += u'^';
    if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        r.style += u'_';
    // hasProperty separates an explicit brush from none, so an unset colour stays invalid in the
    // run.
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        r.color = format.foreground().color();
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        r.background = format.background().color();
    return r;
}

// Yields one vector per block. An empty paragraph gives an empty vector, and a document holding
// nothing gives a single empty vector, as EmptyDocument expects.
Blocks runsOf(const QTextDocument& document) {
    Blocks blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        std::vector<TextRun> runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const TextRun r = runOf(it.fragment().text(), it.fragment().charFormat());
            // Adjacent fragments with the same compared format merge, so expectations do not
            // depend on where the document split its fragments; the "ab" run in ToggleParameters
            // comes from \b1 a and \b2 b this way.
            if (!runs.empty() && runs.back().sameFormat(r))
                runs.back().text += r.text;
            else
                runs.push_back(r);
        }
        blocks.push_back(runs);
    }
    return blocks;
}

// Both helpers read into a new local document, so every call starts from a default font and tab
// stop.
Blocks read(const QString& rtf) {
    QTextDocument document;
    richtext::ReadInto(&document, rtf);
    return runsOf(document);
}

QString plainOf(const QString& content) {
    QTextDocument document;
    richtext::ReadInto(&document, content);
    return richtext::PlainText(document);
}

// Test literals hold UTF-8 bytes; decoding them explicitly gives the accented expectations their
// characters.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Font 0 is Arial and font 1 Times New Roman. The colour table's empty first entry is the
// automatic colour, so \cf1 is (255,0,0) and \cf2 is (0,128,255).
const QString kArialTable =
    QStringLiteral("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New "
                   "Roman;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}");

// Only input beginning exactly with {\rtf counts. The check is case-sensitive and allows no
// leading blank or line break, and the shorter {\rt fails.
TEST(RichTextDetect, OnlyContentStartingWithTheRtfGroupIsRichText) {
    struct Case {
        const char* content;
        bool rich;
    } cases[] = {
        {"{\\rtf1\\ansi hello}", true},
        {"{\\rtf", true},
        {"{\\rtf1", true},
        {" {\\rtf1 x}", false},
        {"\r\n{\\rtf1 x}", false},
        {"{\\RTF1 x}", false},
        {"{\\rt", false},
        {"rtf1", false},
        {"", false},
        {"Relatório {\\rtf1}", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(richtext::IsRichText(u(c.content)), c.rich) << c.content;
        // The byte overload must agree with the string overload on every case.
        EXPECT_EQ(richtext::IsRichText(QByteArray(c.content)), c.rich) << c.content;
    }
}

// The name becomes the gtest parameter name through the lambda at the end of each instantiation,
// so it must be a valid identifier and unique within its suite.
struct ReadCase {
    const char* name;
    QString rtf;
    Blocks expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class RichTextRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RichTextRead, GivesTheseRunsPerParagraph) {
    EXPECT_EQ(read(GetParam().rtf), GetParam().expected) << GetParam().rtf.toStdString();
}

// Every reading case is also round-tripped. The written bytes are read back and compared with the
// first document, then written again to check that the writer reproduces its own output byte for
// byte.
TEST_P(RichTextRead, WriteThenReadGivesTheSameRuns) {
    QTextDocument first;
    richtext::ReadInto(&first, GetParam().rtf);
    const QByteArray written = richtext::Write(first);
    QTextDocument second;
    richtext::ReadInto(&second, written);
    // The writer states every property, so compare with what the first
    // document resolves to where it left a property unset.
    Blocks expected = runsOf(first);
    // Where the first document left the family or size unset, the expectation takes the document's
    // default font, since the writer states both for every run. The first entry of families() is
    // preferred, with family() as the fallback.
    const QFont base = first.defaultFont();
    for (auto& runs : expected) {
        for (TextRun& r : runs) {
            if (r.font.isEmpty())
                r.font = base.families().value(0, base.family());
            if (r.points == 0)
                r.points = base.pointSizeF();
        }
    }
    EXPECT_EQ(runsOf(second), expected) << written.toStdString();
    EXPECT_EQ(richtext::Write(second), written);
}

// \fs counts half-points, so \fs20 in the samples gives 10 points.
TextRun arial10(const QString& text, const QString& style = QString()) {
    return TextRun(text).f("Arial").pt(10).st(style);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RichTextRead,
    ::testing::Values(
        ReadCase{"PlainParagraph",
                 "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2070" + kArialTable +
                     "\\viewkind4\\uc1\\pard\\f0\\fs20 Exame normal.\\par\r\n}",
                 {{arial10("Exame normal.")}}},
        ReadCase{"StyleRuns",
                 "{\\rtf1\\deff0" + kArialTable +
                     "\\f0\\fs20 a\\b b\\b0 c\\i d\\i0\\ul e\\ulnone\\strike f\\strike0 "
                     "g\\b\\i\\ul h\\b0\\i0\\ulnone\\par}",
                 {{arial10("a"), arial10("b", "b"), arial10("c"), arial10("d", "i"),
                   arial10("e", "u"), arial10("f", "s"), arial10("g"), arial10("h", "biu")}}},
        ReadCase{"ToggleParameters",
                 "{\\rtf1 \\b1 a\\b2 b\\b0 c\\ul1 d\\ul0 e\\uldb f\\ulnone g}",
                 {{TextRun("ab").st("b"), TextRun("c"), TextRun("d").st("u"), TextRun("e"),
                   TextRun("f").st("u"), TextRun("g")}}},
        ReadCase{"PlainResetsToTheDefaultFont",
                 "{\\rtf1\\deff0" + kArialTable +
                     "\\f1\\fs30\\b\\i\\ul\\strike\\cf1\\super x\\plain y}",
                 {{TextRun("x").f("Times New Roman").pt(15).st("bius^").fg(QColor(255, 0, 0)),
                   TextRun("y").f("Arial")}}},
        ReadCase{"NoDefaultFontLeavesFamilyUnset",
                 "{\\rtf1{\\fonttbl{\\f3 Courier New;}}\\fs18 a\\f3 b\\f7 c}",
                 {{TextRun("a").pt(9), TextRun("b").f("Courier New").pt(9), TextRun("c").pt(9)}}},
        ReadCase{"FontsAndColours",
                 "{\\rtf1\\deff0" + kArialTable +
                     "\\f1\\fs24\\cf1 red\\cf2 blue\\cf0 auto\\cf9 none\\highlight2 hi\\highlight0 "
                     "x\\f0\\fs17 y}",
                 {{TextRun("red").f("Times New Roman").pt(12).fg(QColor(255, 0, 0)),
                   TextRun("blue").f("Times New Roman").pt(12).fg(QColor(0, 128, 255)),
                   TextRun("autonone").f("Times New Roman").pt(12),
                   TextRun("hi").f("Times New Roman").pt(12).bg(QColor(0, 128, 255)),
                   TextRun("x").f("Times New Roman").pt(12), TextRun("y").f("Arial").pt(8.5)}}},
        ReadCase{"UngroupedFontTableAndMissingSemicolon",
                 "{\\rtf1{\\fonttbl\\f0\\fnil Tahoma;\\f1\\fmodern Courier New}\\f0 a\\f1 b}",
                 {{TextRun("a").f("Tahoma"), TextRun("b").f("Courier New")}}},
        ReadCase{"AccentsThroughHexEscapes",
                 "{\\rtf1\\ansi\\ansicpg1252 Relat\\'f3rio Cora\\'e7\\'c3O \\'80\\'93}",
                 {{TextRun(u("Relatório CoraçÃO €“"))}}},
        ReadCase{"AccentsThroughUnicodeWithFallback",
                 "{\\rtf1\\uc1 Ventr\\u237?culo \\u231\\'e7\\u227\\'e3o "
                 "{\\uc2\\u937 xx\\u8364\\'80\\'80}\\u-10179?\\u-8704?.}",
                 {{TextRun(u("Ventrículo ção Ω€😀."))}}},
        ReadCase{"UnicodeWithoutFallback", "{\\rtf1\\uc0\\u231\\u227 o}", {{TextRun(u("ção"))}}},
        ReadCase{"FallbackSkipEndsAtGroupEnd", "{\\rtf1\\uc3 {\\u233 a}b}", {{TextRun(u("éb"))}}},
        ReadCase{"NestedGroups",
                 "{\\rtf1 a{\\b b{\\i c{\\ul d}}e}f}",
                 {{TextRun("a"), TextRun("b").st("b"), TextRun("c").st("bi"),
                   TextRun("d").st("biu"), TextRun("e").st("b"), TextRun("f")}}},
        ReadCase{"UnknownStarredDestinations",
                 "{\\rtf1 before{\\*\\unknown {nested \\b text}\\par more}"
                 "{\\*\\generator Riched20 10.0;}after}",
                 {{TextRun("beforeafter")}}},
        ReadCase{"KnownGroupsWithoutText",
                 "{\\rtf1 A{\\info{\\title Titulo}{\\author Eu}}B{\\pict\\wmetafile8 "
                 "0102ff{}}C{\\stylesheet{\\s0 Normal;}}D{\\header cabe\\'e7alho}E{\\footer p}"
                 "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt F}}}",
                 {{TextRun("ABCDEF")}}},
        ReadCase{"BinaryDataSkipped", "{\\rtf1 a{\\pict\\bin4 {}}\\}b}", {{TextRun("ab")}}},
        ReadCase{"HiddenTextDropped", "{\\rtf1 a\\v hidden\\v0 b}", {{TextRun("ab")}}},
        ReadCase{"SpecialCharacters",
                 "{\\rtf1 a\\tab b\\line c\\~d\\-e\\_f\\{g\\}h\\\\i\\emdash\\bullet "
                 "\\ldblquote q\\rdblquote}",
                 {{TextRun(u("a\tb\u2028c\u00a0d\u00ade\u2011f{g}h\\i—•“q”"))}}},
        ReadCase{"SourceLineBreaksAreNotText",
                 "{\\rtf1 Pri\r\nmeira\n linha\rfim}",
                 {{TextRun("Primeira linhafim")}}},
        ReadCase{"Paragraphs",
                 "{\\rtf1 um\\par dois\\par\\par quatro}",
                 {{TextRun("um")}, {TextRun("dois")}, {}, {TextRun("quatro")}}},
        ReadCase{"LastParIsTheFinalMark",
                 "{\\rtf1 um\\par dois\\par}",
                 {{TextRun("um")}, {TextRun("dois")}}},
        ReadCase{"EmptyDocument", "{\\rtf1}", {{}}},
        ReadCase{"TextAfterTheDocumentIgnored", "{\\rtf1 dentro}fora", {{TextRun("dentro")}}},
        ReadCase{"UprUsesTheUnicodeVersion",
                 "{\\rtf1{\\upr{\\fonttbl{\\f0 Ansi;}}{\\*\\ud{\\fonttbl{\\f0 Uni;}}}}\\f0 x}",
                 {{TextRun("x").f("Uni")}}},
        ReadCase{
            "WordPadBullets",
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\fnil\\"
            "fcharset2 Symbol;}}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
            "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
            "\\fi-360\\li720\\sa200\\sl276\\slmult1\\f0\\fs22\\lang22 item\\par\r\n}",
            {{TextRun(u("•")), TextRun("\t").f("Symbol"), TextRun("item").f("Calibri").pt(11)}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Files written by other programs: code pages, symbol fonts, tables.
INSTANTIATE_TEST_SUITE_P(
    OtherPrograms, RichTextRead,
    ::testing::Values(
        ReadCase{"CyrillicCodePage",
                 "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}}"
                 "\\pard\\f0\\fs20 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}",
                 {{arial10(u("Привет"))}}},
        ReadCase{"DocumentCodePageWithoutFonts",
                 "{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2\\'e3}",
                 {{TextRun(u("αβγ"))}}},
        ReadCase{"EachFontItsOwnCharset",
                 "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset238 B;}"
                 "{\\f2\\fcharset161 C;}{\\f3\\fcharset1 D;}{\\f4\\cpg1253\\fcharset0 E;}}"
                 "\\f0\\'e8\\f1\\'e8\\f2\\'e8\\f3\\'e8\\f4\\'e8\\f9\\'e8}",
                 {{TextRun(u("è")).f("A"), TextRun(u("č")).f("B"), TextRun(u("θ")).f("C"),
                   TextRun(u("и")).f("D"), TextRun(u("θ")).f("E"), TextRun(u("и"))}}},
        ReadCase{"DoubleByteCodePage",
                 "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 Mincho;}}\\f0 "
                 "\\'93\\'fa\\'96\\'7b{\\b\\'8c\\'ea}}",
                 {{TextRun(u("日本")).f("Mincho"), TextRun(u("語")).f("Mincho").st("b")}}},
        ReadCase{"FontNameInItsCharset",
                 "{\\rtf1{\\fonttbl{\\f0\\fcharset204 \\'c0\\'f0\\'e8\\'e0\\'eb;}}\\f0 x}",
                 {{TextRun("x").f(u("Ариал"))}}},
        ReadCase{"SymbolFontCharacters",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}{\\f2 Symbol;}"
                 "{\\f3\\fcharset0 Symbol;}{\\f4\\fcharset2 Wingdings;}}"
                 "\\f1 a\\'b7\\u-3913?\\'b3 (1)\\f2 p\\f3 p\\'b7\\f4\\'b7\\f0 a\\'b7}",
                 {{TextRun(u("α••≥ (1)π")), TextRun(u("p·")).f("Symbol"),
                   TextRun(u("·")).f("Wingdings"), TextRun(u("a·")).f("Arial")}}},
        ReadCase{"TableRowCellsSeparatedByTabs",
                 "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row\\pard "
                 "fim\\par}",
                 {{TextRun("A\tB")}, {TextRun("fim")}}},
        ReadCase{"TableEmptyCells",
                 "{\\rtf1\\trowd\\intbl\\cell\\cell X\\cell\\row\\trowd\\intbl Y\\cell\\cell\\row}",
                 {{TextRun("\t\tX")}, {TextRun("Y\t")}}},
        ReadCase{"TableCellsInGroups",
                 "{\\rtf1\\trowd\\cellx100\\cellx200\\pard\\intbl{A\\cell}{\\b B\\cell}"
                 "{\\trowd\\cellx100\\cellx200\\row}\\pard C\\par}",
                 {{TextRun("A"), TextRun("\tB").st("b")}, {TextRun("C")}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Declares fonts 0 through kMaxFonts, one past the limit, and colours 1 through kMaxColors after
// the automatic slot, each with red equal to its index modulo 256. Font kMaxFonts-1 and colour
// kMaxColors-1 are the last ones kept; one further makes the "out" run carry no family and no
// colour.
TEST(RichTextRead, FontsAndColoursPastTheLimitReadAsTheDefault) {
    QString rtf = QStringLiteral("{\\rtf1\\deff0{\\fonttbl");
    for (int i = 0; i <= richtext::kMaxFonts; ++i)
        rtf += QStringLiteral("{\\f%1 Face %1;}").arg(i);
    rtf += QStringLiteral("}{\\colortbl ;");
    for (int i = 1; i <= richtext::kMaxColors; ++i)
        rtf += QStringLiteral("\\red%1\\green0\\blue0;").arg(i % 256);
    const int lastFont = richtext::kMaxFonts - 1;
    const int lastColour = richtext::kMaxColors - 1;
    rtf += QStringLiteral("}\\f%1\\cf%2 in\\f%3\\cf%4 out}")
               .arg(lastFont)
               .arg(lastColour)
               .arg(lastFont + 1)
               .arg(lastColour + 1);
    EXPECT_EQ(read(rtf), (Blocks{{TextRun("in")
                                      .f(QStringLiteral("Face %1").arg(lastFont))
                                      .fg(QColor(lastColour % 256, 0, 0)),
                                  TextRun("out")}}));
}

TEST(RichTextWrite, FontsAndColoursPastTheLimitWriteAsTheDefault) {
    QTextDocument document;
    QTextCursor cursor(&document);
    // Five more distinct faces and colours than either limit allows. Colour i is (i%256, i/256,
    // 1), so the colours of different runs stay distinct even past 255.
    const int count = std::max(richtext::kMaxFonts, richtext::kMaxColors) + 5;
    for (int i = 0; i < count; ++i) {
        QTextCharFormat format;
        format.setFontFamilies({QStringLiteral("Face %1").arg(i)});
        format.setForeground(QColor(i % 256, i / 256, 1));
        cursor.insertText(QStringLiteral("r%1 ").arg(i), format);
    }
    const QByteArray rtf = richtext::Write(document);
    // Each font table entry is written with \fcharset0, so counting that word counts the entries:
    // exactly kMaxFonts survive.
    EXPECT_EQ(rtf.count("\\fcharset0 "), richtext::kMaxFonts);
    EXPECT_EQ(rtf.count("\\red"), richtext::kMaxColors - 1); // after the automatic colour
    const Blocks back = read(QString::fromLatin1(rtf));
    ASSERT_EQ(back.size(), 1u);
    // Runs past the limit all share Face 0 and no colour, so they merge into one final run that
    // ends with the last inserted text.
    const TextRun last = back[0].back();
    EXPECT_TRUE(last.text.endsWith(QStringLiteral("r%1 ").arg(count - 1)))
        << last.text.toStdString();
    EXPECT_EQ(last.font, QStringLiteral("Face 0"));
    EXPECT_FALSE(last.color.isValid());
    // Text within the limits keeps its own face and colour.
    EXPECT_EQ(back[0][1], TextRun("r1 ").f("Face 1").pt(last.points).fg(QColor(1, 0, 1)));
}

// RTF measures paragraph properties in twips, 1440 per inch, and the reader converts at 96 pixels
// per inch, which is 15 twips per pixel. So \li1440 gives 96, \ri720 48, \fi-360 -24, \sb240 16
// and \sa120 8, and tab stops at 720, 2880 and 4320 twips give 48, 192 and 288.
TEST(RichTextRead, ParagraphFormatsInPixelsAt96Dpi) {
    QTextDocument document;
    richtext::ReadInto(&document,
                       QStringLiteral("{\\rtf1\\pard\\qc c\\par\\pard\\qr r\\par\\qj j\\par"
                                      "\\pard\\li1440\\ri720\\fi-360\\sb240\\sa120 i\\par"
                                      "\\pard\\tx720\\tqr\\tx2880\\tqc\\tx4320 t\\par"
                                      "{\\pard\\qc g\\par}l\\par}"));
    ASSERT_EQ(document.blockCount(), 7);
    std::vector<QTextBlockFormat> f;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        f.push_back(b.blockFormat());
    EXPECT_EQ(f[0].alignment(), Qt::AlignHCenter);
    EXPECT_EQ(f[1].alignment(), Qt::AlignRight);
    // \qj without \pard keeps the earlier paragraph's other properties.
    EXPECT_EQ(f[2].alignment(), Qt::AlignJustify);
    EXPECT_EQ(f[3].alignment(), Qt::AlignLeft);
    EXPECT_DOUBLE_EQ(f[3].leftMargin(), 96);
    EXPECT_DOUBLE_EQ(f[3].rightMargin(), 48);
    EXPECT_DOUBLE_EQ(f[3].textIndent(), -24);
    EXPECT_DOUBLE_EQ(f[3].topMargin(), 16);
    EXPECT_DOUBLE_EQ(f[3].bottomMargin(), 8);
    // \tqr and \tqc set the kind of the tab stop placed by the following \tx; the first \tx720 has
    // no kind word and stays a left tab.
    const QList<QTextOption::Tab> tabs = f[4].tabPositions();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0], QTextOption::Tab(48, QTextOption::LeftTab));
    EXPECT_EQ(tabs[1], QTextOption::Tab(192, QTextOption::RightTab));
    EXPECT_EQ(tabs[2], QTextOption::Tab(288, QTextOption::CenterTab));
    // Paragraph properties belong to the group too.
    EXPECT_EQ(f[5].alignment(), Qt::AlignHCenter);
    // The \pard inside the group cleared the tabs of the paragraph before it. After the group
    // closes, the saved state brings back left alignment and those tabs.
    EXPECT_TRUE(f[5].tabPositions().isEmpty());
    EXPECT_EQ(f[6].alignment(), Qt::AlignLeft);
    EXPECT_EQ(f[6].tabPositions(), tabs);
}

// \deftab1440 gives 96 pixels, and without it the reader uses 720 twips, 48 pixels. Each read sets
// the default tab stop, so a later plain read resets whatever an earlier RTF read left.
TEST(RichTextRead, DefaultTabFromTheDocumentHeaderElseHalfAnInch) {
    QTextDocument document;
    richtext::ReadInto(&document, QStringLiteral("{\\rtf1\\deftab1440 a\\tab b}"));
    EXPECT_DOUBLE_EQ(document.defaultTextOption().tabStopDistance(), 96);
    richtext::ReadInto(&document, QStringLiteral("{\\rtf1 a}"));
    EXPECT_DOUBLE_EQ(document.defaultTextOption().tabStopDistance(), 48);
    // Plain text takes RTF's default too, whatever the document held before.
    richtext::ReadInto(&document, QStringLiteral("{\\rtf1\\deftab1440 a\\tab b}"));
    richtext::ReadInto(&document, QStringLiteral("a\tb"));
    EXPECT_DOUBLE_EQ(document.defaultTextOption().tabStopDistance(), 48);
    QTextDocument fresh;
    richtext::ReadInto(&fresh, QByteArray("a\tb"));
    EXPECT_DOUBLE_EQ(fresh.defaultTextOption().tabStopDistance(), richtext::kDefaultTabPixels);
}

// The \fs40 between the two \par marks applies to the empty second paragraph, which keeps it as
// the block's char format. That is 40 half-points, 20 points, with the family still Arial.
TEST(RichTextRead, EmptyParagraphKeepsItsMarkFormat) {
    QTextDocument document;
    richtext::ReadInto(&document,
                       QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 a\\par\\fs40\\par "
                                      "b\\par}"));
    ASSERT_EQ(document.blockCount(), 3);
    const QTextCharFormat mark = document.findBlockByNumber(1).charFormat();
    EXPECT_EQ(mark.fontPointSize(), 20);
    EXPECT_EQ(mark.fontFamilies().toStringList(), QStringList{"Arial"});
}

// Reading replaces the old content and leaves nothing to undo.
TEST(RichTextRead, ClearsTheDocumentFirst) {
    QTextDocument document;
    document.setPlainText(QStringLiteral("velho\nconteúdo"));
    richtext::ReadInto(&document, QStringLiteral("{\\rtf1 novo}"));
    EXPECT_EQ(richtext::PlainText(document), QStringLiteral("novo"));
    EXPECT_FALSE(document.isUndoAvailable());
}

TEST(RichTextRead, StringAndByteOverloadsDecodeDifferently) {
    // A memo value already holds Unicode characters; raw bytes are Windows-1252.
    EXPECT_EQ(plainOf(u("{\\rtf1 Relatório Ω \\'f3}")), u("Relatório Ω ó"));
    QTextDocument document;
    // As bytes, 0xf3 and 0x80 decode as Windows-1252 to ó and €, while the \'e7 escape gives ç.
    richtext::ReadInto(&document, QByteArray("{\\rtf1 Relat\xf3rio \x80 \\'e7}"));
    EXPECT_EQ(richtext::PlainText(document), u("Relatório € ç"));
    // Bytes that do not start with {\rtf are plain text, and CR LF becomes one paragraph break.
    richtext::ReadInto(&document, QByteArray("Cora\xe7\xe3o\r\nfim"));
    EXPECT_EQ(richtext::PlainText(document), u("Coração\nfim"));
    // Raw bytes in RTF are bytes of the code page it declares.
    richtext::ReadInto(&document, QByteArray("{\\rtf1\\ansicpg1251 \xcf\xf0 \\'e8}"));
    // Under \ansicpg1251 the raw bytes 0xcf and 0xf0 and the escape \'e8 decode as Cyrillic. In
    // the string overload the same characters arrive already decoded as Ï and ð and stay so, while
    // \'e8 still follows the declared code page.
    EXPECT_EQ(richtext::PlainText(document), u("Пр и"));
    EXPECT_EQ(plainOf(u("{\\rtf1\\ansicpg1251 Ïð \\'e8}")), u("Ïð и"));
}

// Each case checks only the PlainText of what the reader produced.
struct MalformedCase {
    const char* name;
    QString rtf;
    QString text;
};

class RichTextMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RichTextMalformed, KeepsTheReadableText) {
    EXPECT_EQ(plainOf(GetParam().rtf), GetParam().text) << GetParam().rtf.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RichTextMalformed,
    ::testing::Values(
        MalformedCase{"UnterminatedGroups", "{\\rtf1 um{\\b dois{\\i tr\\'eas", u("umdoistrês")},
        MalformedCase{"UnterminatedFontTable", "{\\rtf1{\\fonttbl{\\f0 Arial", ""},
        MalformedCase{"HexEscapeAtEnd", "{\\rtf1 abc\\'", "abc"},
        MalformedCase{"HexEscapeWithOneDigitAtEnd", "{\\rtf1 abc\\'4", "abc"},
        MalformedCase{"HexEscapeWithNonHexDigits", "{\\rtf1 abc\\'zz\\'4g}", "abc"},
        MalformedCase{"BadHexEscapeDropsItsTwoCharacters", "{\\rtf1\\ansi \\'zz x\\par}", " x"},
        MalformedCase{"BadHexEscapeLeavesBracesAlone", "{\\rtf1 a{\\'4}b{\\'}c\\'4\\'41}", "abcA"},
        MalformedCase{"BackslashAtEnd", "{\\rtf1 abc\\", "abc"},
        MalformedCase{"UnicodeWithoutDigits", "{\\rtf1 a\\u b\\u-c\\u}", "ab-c"},
        MalformedCase{"UnicodeOutOfRangeIsDropped",
                      "{\\rtf1 a\\u99999999999?b\\u-99999 c\\u65536?d\\u-32769?e}", "abde"},
        MalformedCase{"HugeNumbers",
                      "{\\rtf1\\fs99999999999\\f99999999999\\cf-99999999999\\li99999999999"
                      "\\tx99999999999\\deftab99999999999\\uc99999999999 big}",
                      "big"},
        MalformedCase{"HugeBinaryLength", "{\\rtf1 a\\bin99999999999 lost}", "a"},
        MalformedCase{"NegativeBinaryLength", "{\\rtf1 a{\\bin-5 }b}", "ab"},
        MalformedCase{"NonsenseControlWords",
                      "{\\rtf1 a\\zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz "
                      "b\\fonttblx c\\*d\\Par e}",
                      "abcde"},
        MalformedCase{"ExtraClosingBraces", "{\\rtf1 a}}b}", "a"},
        MalformedCase{"ControlCharactersDropped", QStringLiteral("{\\rtf1 a\x01\\'00\\u0?b}"),
                      "ab"},
        MalformedCase{"FrameMarksAreNotStructure",
                      QString::fromUtf16(u"{\\rtf1 a\uFDD0b\\u-560?c\u2029d}"),
                      QString::fromUtf16(u"a\uFFFDb\uFFFDc\nd")},
        MalformedCase{"StarWithoutDestination", "{\\rtf1 a{\\* b}c}", "ac"},
        MalformedCase{"FontTableInsideSkippedGroup",
                      "{\\rtf1{\\*\\x{\\fonttbl{\\f0 Bad;}}}\\f0 ok}", "ok"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        return std::string(info.param.name);
    });

// \fs99999999999 clamps to 1638 points. \fs0 and \fs-4 set no size, so b and c merge into one
// unsized run.
TEST(RichTextMalformed, HugeSizeIsClampedToWordsLargest) {
    const Blocks blocks = read(QStringLiteral("{\\rtf1\\fs99999999999 a\\fs0 b\\fs-4 c}"));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], (std::vector<TextRun>{TextRun("a").pt(1638), TextRun("bc")}));
}

// Nesting depth of 100000 groups is read without exhausting the stack, whether the groups are
// bare, change state at each level, or are left unclosed.
TEST(RichTextMalformed, HundredThousandNestedBracesDoNotOverflowTheStack) {
    constexpr int depth = 100000;
    const QString bare = QStringLiteral("{\\rtf1 ") + QString(depth, u'{') + QStringLiteral("x") +
                         QString(depth, u'}') + QStringLiteral("y}");
    EXPECT_EQ(plainOf(bare), QStringLiteral("xy"));

    // Every level changes the state, so each needs a saved copy.
    QString styled = QStringLiteral("{\\rtf1 ");
    // Alternating \b0 and \b gives every level a state that differs from its parent's. The
    // innermost level, i = 99999, is odd and sets bold, so x is bold, and y, after every group has
    // closed, is not.
    for (int i = 0; i < depth; ++i)
        styled += QLatin1String(i % 2 ? "{\\b " : "{\\b0 ");
    styled += QStringLiteral("x") + QString(depth, u'}') + QStringLiteral("y}");
    EXPECT_EQ(read(styled), (Blocks{{TextRun("x").st("b"), TextRun("y")}}));

    // Unclosed at the end of the input.
    EXPECT_EQ(plainOf(QStringLiteral("{\\rtf1 ") + QString(depth, u'{') + QStringLiteral("z")),
              QStringLiteral("z"));
}

// A document whose every run sets all that the writer writes.
QTextDocument* buildDocument(QTextDocument* document) {
    // Builds four paragraphs. The first is a centred bold title. The second is indented, with a
    // right tab and four differently formatted runs. The third is empty and justified, with an
    // Arial 20 mark. The last is a default paragraph holding the line-break and special-space
    // characters.
    QTextCursor cursor(document);
    auto format = [](const QString& family, qreal points) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        f.setFontPointSize(points);
        return f;
    };
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    QTextCharFormat title = format("Arial", 14);
    title.setFontWeight(QFont::Bold);
    cursor.insertText(u("Relatório de Ecocardiograma"), title);

    QTextBlockFormat indented;
    // At 15 twips per pixel, 48, 24, -12, 8 and 4 pixels become \li720 \ri360 \fi-180 \sb120
    // \sa60, and the 96 pixel tab becomes \tx1440.
    indented.setLeftMargin(48);
    indented.setRightMargin(24);
    indented.setTextIndent(-12);
    indented.setTopMargin(8);
    indented.setBottomMargin(4);
    indented.setTabPositions({QTextOption::Tab(96, QTextOption::RightTab)});
    cursor.insertBlock(indented);
    cursor.insertText(u("Ventrículo esquerdo:\tnormal"), format("Times New Roman", 10));
    QTextCharFormat red = format("Times New Roman", 10);
    red.setForeground(QColor(200, 0, 0));
    red.setFontItalic(true);
    cursor.insertText(u(" Coração {dilatado} \\ "), red);
    // 9.5 points is 19 half-points, written as \fs19.
    QTextCharFormat marked = format("Courier New", 9.5);
    marked.setBackground(QColor(255, 255, 0));
    marked.setFontUnderline(true);
    marked.setFontStrikeOut(true);
    cursor.insertText(u("ção Ω € 😀 7"), marked);
    QTextCharFormat sup = format("Courier New", 9.5);
    sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText(QStringLiteral("2"), sup);

    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    cursor.insertBlock(justified, format("Arial", 20));
    cursor.insertBlock(QTextBlockFormat());
    // U+2028, U+00A0, U+00AD and U+2011 are written as \line, \~, \- and \_.
    cursor.insertText(QString::fromUtf16(u"linha\u2028seguinte\u00a0x\u00ady\u2011z"),
                      format("Arial", 10));
    return document;
}

// Compares runs, plain text, every paragraph property and the empty paragraph's mark, then checks
// that writing the copy gives the same bytes.
TEST(RichTextWrite, WriteThenReadGivesTheSameDocument) {
    QTextDocument original;
    buildDocument(&original);
    const QByteArray rtf = richtext::Write(original);
    QTextDocument copy;
    richtext::ReadInto(&copy, rtf);

    EXPECT_EQ(runsOf(copy), runsOf(original)) << rtf.toStdString();
    EXPECT_EQ(richtext::PlainText(copy), richtext::PlainText(original));
    ASSERT_EQ(copy.blockCount(), original.blockCount());
    for (int i = 0; i < original.blockCount(); ++i) {
        const QTextBlockFormat a = original.findBlockByNumber(i).blockFormat();
        const QTextBlockFormat b = copy.findBlockByNumber(i).blockFormat();
        EXPECT_EQ(b.alignment(), a.alignment()) << i;
        EXPECT_DOUBLE_EQ(b.leftMargin(), a.leftMargin()) << i;
        EXPECT_DOUBLE_EQ(b.rightMargin(), a.rightMargin()) << i;
        EXPECT_DOUBLE_EQ(b.textIndent(), a.textIndent()) << i;
        EXPECT_DOUBLE_EQ(b.topMargin(), a.topMargin()) << i;
        EXPECT_DOUBLE_EQ(b.bottomMargin(), a.bottomMargin()) << i;
        EXPECT_EQ(b.tabPositions(), a.tabPositions()) << i;
    }
    const QTextCharFormat emptyMark = copy.findBlockByNumber(2).charFormat();
    EXPECT_EQ(emptyMark.fontPointSize(), 20);
    EXPECT_EQ(richtext::Write(copy), rtf);
}

TEST(RichTextWrite, IsCompactSevenBitRtf) {
    QTextDocument document;
    buildDocument(&document);
    const QByteArray rtf = richtext::Write(document);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    EXPECT_TRUE(rtf.endsWith('}'));
    for (char c : rtf)
        ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << rtf.toStdString();
    EXPECT_EQ(richtext::WriteString(document), QString::fromLatin1(rtf));
    EXPECT_TRUE(richtext::IsRichText(richtext::WriteString(document)));

    struct Expect {
        const char* piece;
    } pieces[] = {
        {"{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}"
         "{\\f2\\fmodern\\fcharset0 Courier New;}}"},
        {"{\\colortbl ;\\red200\\green0\\blue0;\\red255\\green255\\blue0;}"},
        {"\\qc\\f0\\fs28\\b Relat\\'f3rio de"},
        {"\\li720\\ri360\\fi-180\\sb120\\sa60\\tqr\\tx1440"},
        {"Ventr\\'edculo esquerdo:\\tab normal"},
        {"\\i\\cf1  Cora\\'e7\\'e3o \\{dilatado\\} \\\\ "},
        {"\\fs19\\i0\\ul\\strike\\cf0\\highlight2\\'e7\\'e3o \\u937? \\'80 \\u-10179?\\u-8704? 7"},
        {"\\ulnone\\strike0\\super\\highlight0 2"},
        {"linha\\line seguinte\\~x\\-y\\_z"},
    };
    // Font table entries follow first use, Arial, Times New Roman, then Courier New, each with a
    // family keyword. Colour 1 is the red and colour 2 the yellow used by \highlight2. Between
    // runs only changed properties appear, such as \i0 and \cf0 switching italic and colour off.
    for (const Expect& e : pieces)
        EXPECT_TRUE(rtf.contains(e.piece)) << e.piece << "\nin\n" << rtf.toStdString();
    // \par also matches inside \pard, so the count is one \par per block plus every \pard.
    EXPECT_EQ(rtf.count("\\par"), document.blockCount() + rtf.count("\\pard"));
}

// A document with no character formatting takes its family and size from its default font. The
// family keyword depends on the face, and an unknown face gets \fnil.
TEST(RichTextWrite, UnsetPropertiesComeFromTheDefaultFont) {
    struct Case {
        QFont font;
        const char* expected;
    } cases[] = {
        {[] {
             QFont f(QStringLiteral("Arial"));
             f.setPixelSize(13); // the editor's font: 13 pixels is 9.75 points at 96 dpi
             return f;
         }(),
         "{\\f0\\fswiss\\fcharset0 Arial;}"},
        {QFont(QStringLiteral("Georgia"), 12), "{\\f0\\froman\\fcharset0 Georgia;}"},
        {QFont(QStringLiteral("Unknown Face"), 9), "{\\f0\\fnil\\fcharset0 Unknown Face;}"},
    };
    // 13 pixels is 9.75 points, 19.5 half-points, written as \fs20; 12 and 9 points give \fs24 and
    // \fs18.
    const char* sizes[] = {"\\fs20 ", "\\fs24 ", "\\fs18 "};
    for (size_t i = 0; i < std::size(cases); ++i) {
        QTextDocument document;
        document.setDefaultFont(cases[i].font);
        QTextCursor(&document).insertText(QStringLiteral("texto"));
        const QByteArray rtf = richtext::Write(document);
        EXPECT_TRUE(rtf.contains(cases[i].expected)) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains(QByteArray("\\f0") + sizes[i] + "texto")) << rtf.toStdString();
    }
}

// Points are pixels times 72/96, and twice that gives half-points, rounded: 13 gives 19.5 and so
// 20, 16 gives 24, 12 gives 18, and 11 gives 16.5 and so 17.
TEST(RichTextWrite, PixelSizesConvertToPointsAt96Dpi) {
    struct Case {
        int pixels;
        const char* word;
    } cases[] = {{13, "\\fs20 "}, {16, "\\fs24 "}, {12, "\\fs18 "}, {11, "\\fs17 "}};
    for (const Case& c : cases) {
        QTextDocument document;
        QTextCharFormat format;
        format.setFontFamilies({QStringLiteral("Arial")});
        format.setProperty(QTextFormat::FontPixelSize, c.pixels);
        QTextCursor(&document).insertText(QStringLiteral("x"), format);
        const QByteArray rtf = richtext::Write(document);
        EXPECT_TRUE(rtf.contains(c.word)) << c.pixels << ": " << rtf.toStdString();
    }
}

TEST(RichTextWrite, DelimitsControlWordsOnlyBeforeTextThatWouldExtendThem) {
    struct Case {
        QString text;
        const char* expected;
    } cases[] = {
        {"abc", "\\b abc\\par"},    {"1", "\\b 1\\par"},
        {" x", "\\b  x\\par"},      {"-5", "\\b -5\\par"},
        {".", "\\b.\\par"},         {u("é"), "\\b\\'e9\\par"},
        {"\tA", "\\b\\tab A\\par"}, {u("Ωa"), "\\b\\u937?a\\par"},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCursor(&document).insertText(c.text, bold);
        const QByteArray rtf = richtext::Write(document);
        EXPECT_TRUE(rtf.contains(c.expected)) << rtf.toStdString();
        QTextDocument back;
        richtext::ReadInto(&back, rtf);
        EXPECT_EQ(richtext::PlainText(back), c.text);
    }
}

TEST(RichTextWrite, EveryWindows1252CharacterAndBeyondSurvives) {
    QString text;
    for (int byte = 0x20; byte < 0x100; ++byte)
        text += Windows1252ToUnicode(static_cast<unsigned char>(byte));
    text += QString::fromUtf16(u"\u0100\u4e2d\u7fff\u8000\uffef");
    text += QString::fromUcs4(U"\U0001F600\U00010000");
    QTextDocument document;
    QTextCursor(&document).insertText(text);
    const QByteArray rtf = richtext::Write(document);
    for (char c : rtf)
        ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80);
    QTextDocument back;
    richtext::ReadInto(&back, rtf);
    EXPECT_EQ(richtext::PlainText(back), text);
    EXPECT_TRUE(rtf.contains("\\u32767?\\u-32768?\\u-17?"));
}

// Read, written, read and written again: the same bytes, whether the second
// read takes them as bytes or, as a stored memo comes back, as text.
struct StableCase {
    const char* name;
    QByteArray rtf;
};

void PrintTo(const StableCase& c, std::ostream* os) {
    *os << c.rtf.constData();
}

class RichTextStable : public ::testing::TestWithParam<StableCase> {};

// The first write may differ from the input. From then on, reading the written bytes, either as
// bytes or as Latin-1 text, must give back the same bytes when written again.
TEST_P(RichTextStable, WhatTheWriterWroteIsWrittenAgainAsItWas) {
    QTextDocument document;
    richtext::ReadInto(&document, GetParam().rtf);
    const QByteArray written = richtext::Write(document);
    QTextDocument fromBytes, fromText;
    richtext::ReadInto(&fromBytes, written);
    richtext::ReadInto(&fromText, QString::fromLatin1(written));
    EXPECT_EQ(richtext::Write(fromBytes), written);
    EXPECT_EQ(richtext::Write(fromText), written);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RichTextStable,
    ::testing::Values(
        StableCase{"FontNamedByAnObjectMarkOnly", "{\\rtf\\deff\\fonttbl\\f\\u-4}"},
        StableCase{"FontNamedByFrameMarksOnly",
                   "{\\rtf1{\\fonttbl{\\f0\\froman \\u-560?\\u-559?;}}\\f0 x}"},
        StableCase{"FontNamedByBlanksAroundAMark",
                   "{\\rtf1{\\fonttbl{\\f0 \\~\\u-4?\\~;}}\\f0\\fs20 x}"},
        StableCase{"TwoFontsAlikeOnceTrimmed",
                   "{\\rtf1{\\fonttbl{\\f0 Arial\\u-4? ;}{\\f1 Arial;}}\\f1 a\\f0 b}"},
        StableCase{"FontNameWithALineBreakWord",
                   "{\\rtf1{\\fonttbl{\\f0 Ari\\u8232?al;}{\\f1 Arial;}}\\f0 a\\f1 b}"}),
    [](const ::testing::TestParamInfo<StableCase>& info) { return std::string(info.param.name); });

// Reading the written empty document replaces the existing text and leaves one empty paragraph.
TEST(RichTextWrite, EmptyDocumentRoundTrips) {
    QTextDocument document;
    const QByteArray rtf = richtext::Write(document);
    QTextDocument back;
    back.setPlainText(QStringLiteral("x"));
    richtext::ReadInto(&back, rtf);
    EXPECT_EQ(back.blockCount(), 1);
    EXPECT_TRUE(richtext::PlainText(back).isEmpty());
}

// Content not starting with {\rtf is taken literally, so the {\rtf} and \par inside it stay text.
// The CR LF pairs split it into six paragraphs, the last one empty after the final line break.
TEST(RichTextPlain, TemplateKeepsEveryCharacter) {
    const QString templ = u("Relatório:\r\nCoração normal.\r\n\r\n\tVentrículo esquerdo; ção "
                            "{\\rtf} \\par\r\núltima linha\r\n");
    QTextDocument document;
    // The font argument gives every run its family and size.
    richtext::ReadInto(&document, templ, QFont(QStringLiteral("Arial"), 9));
    EXPECT_EQ(document.blockCount(), 6);
    QString expected = templ;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(richtext::PlainText(document), expected);
    EXPECT_EQ(richtext::PlainTextOf(templ), expected);

    // In the element's font, and nothing else set.
    for (const auto& runs : runsOf(document)) {
        for (const TextRun& r : runs)
            EXPECT_TRUE(r.sameFormat(TextRun().f("Arial").pt(9))) << r.text.toStdString();
    }
    // The empty third paragraph's mark also carries the 9 points.
    EXPECT_EQ(document.findBlockByNumber(2).charFormat().fontPointSize(), 9);

    // Stored as RTF after an edit, it still holds the same characters.
    QTextDocument back;
    richtext::ReadInto(&back, richtext::WriteString(document));
    EXPECT_EQ(richtext::PlainText(back), expected);
}

// Without a font argument, plain text sets no family or size.
TEST(RichTextPlain, DefaultPlainFontSetsNothing) {
    EXPECT_EQ(read(QStringLiteral("linha")), (Blocks{{TextRun("linha")}}));
}

// For each input, PlainTextOf must equal reading the content into a document and taking PlainText.
TEST(RichTextPlain, PlainTextOfMatchesTheReadDocument) {
    const QString cases[] = {
        QString(),
        QStringLiteral("\r"),
        QStringLiteral("a\rb\nc\r\nd\n\re"),
        QStringLiteral("\n\n"),
        QString::fromUtf16(u"a\u2029b\u2028c\uFDD0d\uFDD1e\uFFFC"),
        QString(1, QChar(0)) + QString::fromUtf16(u"a\x01\tb\x0b\x0c\x1f\x7f\x85"),
        u("{\\rtf1 Relat\\'f3rio\\par \\b linha\\line dois\\tab x\\par}"),
        u("{rtf1 não é rtf}"),
    };
    for (const QString& content : cases)
        EXPECT_EQ(richtext::PlainTextOf(content), plainOf(content)) << content.toStdString();
    // Each of \r, \n and \r\n is one break, while \n\r is two.
    EXPECT_EQ(richtext::PlainTextOf(cases[2]), QStringLiteral("a\nb\nc\nd\n\ne"));
    // NUL and the other control characters except tab are dropped; 0x7f and 0x85 remain.
    EXPECT_EQ(richtext::PlainTextOf(cases[5]), QString::fromUtf16(u"a\tb\x7f\x85"));
    // \line reads as a line break, and the final \par ends the last paragraph without adding
    // another.
    EXPECT_EQ(richtext::PlainTextOf(cases[6]), u("Relatório\nlinha\ndois\tx"));
}

} // namespace

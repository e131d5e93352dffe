/*
 * Tests the report layout engine, in which Prepare turns a TQuickRep of bands and elements into a
 * PreparedReport whose Pages list band placements, text items, rich-text slices and rules in
 * millimetres from the paper's corner. Most tests start from the ReportTest fixture's tables and
 * the ExamShapedReport. They close a table, give it new rows and reopen it, then call Prepare and
 * look items up by band or element name. The LabelReport helper builds a one-label report for
 * sizing and wrapping cases. The last two tests call the pagination helpers SliceEnd,
 * NextSliceStart, VisibleLines and PagesInRange directly, with hand-made line spans.
 */
#include "ReportFixture.h"

#include "platform/report/Printer.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

using report::Page;
using report::PreparedReport;

// Figures given to two decimals, and sums of up to three such figures.
constexpr double kTwoDecimals = 0.015 + 1e-9;
// Tolerance for values the test computes with the same measuring helpers the layout uses, so only
// floating-point noise should separate them.
constexpr double kExact = 1e-6;
// The header band's bottom in the exam report, 10 mm top margin plus the header's height. Later
// pages start their body here too.
constexpr double kPage1Body = 27.73;   // below the page header
// Also the top of the footer band, so the footer's 5.03 mm up to the 287 mm bottom margin is kept
// free on every page.
constexpr double kBodyBottom = 281.97; // above the page footer

// Follows the order of page.bands, so comparisons check the printing order as well as which bands
// printed. A band printed more than once, such as a detail per row, appears once per print.
std::vector<QString> bandNames(const Page& page) {
    std::vector<QString> names;
    for (const report::BandPlacement& band : page.bands)
        names.push_back(band.band);
    return names;
}

// Lines of a wrapped or multi-line element come out in order, e.g. "a|b". An element that printed
// nothing gives an empty QString, which the tests compare with QString().
QString textOf(const Page& page, const QString& element) {
    QStringList lines;
    for (const report::TextItem* item : page.Texts(element))
        lines << item->text;
    return lines.join(QLatin1Char('|'));
}

// An A4 portrait page with 10 mm margins: each band's top equals the previous band's bottom, so no
// gaps open between the stacked bands, while the footer sits against the bottom margin (297 - 10 =
// 287).
TEST_F(ReportTest, BandsOfAnExamShapedReportLieWhereDeclared) {
    ExamShapedReport rep;
    const PreparedReport out = rep.Prepare();
    ASSERT_EQ(out.pages.size(), 1u);
    const Page& page = out.pages[0];
    EXPECT_EQ(page.size, QSizeF(210.0, 297.0));
    EXPECT_EQ(bandNames(page), (std::vector<QString>{"PageHeaderBand1", "TitleBand1", "DetailBand1",
                                                     "ChildBand1", "PageFooterBand1"}));
    const struct {
        const char* band;
        double top, bottom;
    } cases[] = {{"PageHeaderBand1", 10.00, 27.73},
                 {"TitleBand1", 27.73, 61.59},
                 {"DetailBand1", 61.59, 97.31},
                 {"ChildBand1", 97.31, 114.51},
                 {"PageFooterBand1", 281.97, 287.00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.band);
        const report::BandPlacement* band = page.Band(QString::fromLatin1(c.band));
        ASSERT_NE(band, nullptr);
        // Expected figures are rounded to two decimals, hence the looser tolerance on vertical
        // positions, while the margins are exact.
        EXPECT_NEAR(band->rect.top(), c.top, kTwoDecimals);
        EXPECT_NEAR(band->rect.bottom(), c.bottom, kTwoDecimals);
        EXPECT_NEAR(band->rect.left(), 10.0, kExact);
        // 190 is 210 minus the two 10 mm margins, so every band spans the printable width.
        EXPECT_NEAR(band->rect.width(), 190.0, kExact);
        // Continuation marks a band carried on from a previous page, which none of these are; the
        // long-text test checks the opposite case.
        EXPECT_FALSE(band->continuation);
    }
    // The title's rule: 1 point, inside the band along its bottom edge, full width.
    const auto rules = page.Rules();
    // Only the title's rule is drawn, since this report has no frame lines such as those in the
    // header and footer test.
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_NEAR(rules[0]->rect.bottom(), 61.59, kTwoDecimals);
    // One point is 1/72 inch, so 25.4 / 72 gives about 0.353 mm.
    EXPECT_NEAR(rules[0]->rect.height(), 25.4 / 72, kExact);
    EXPECT_NEAR(rules[0]->rect.left(), 10.0, kExact);
    EXPECT_NEAR(rules[0]->rect.width(), 190.0, kExact);
    EXPECT_EQ(rules[0]->color, QColor(Qt::black));
}

TEST_F(ReportTest, ElementsSitAtTheirPositionsWithTheirTexts) {
    // The patient table is closed, given one new row and reopened, so that Prepare reads this row
    // rather than the fixture's.
    module.pac->Close();
    // A leap day, which the expected text shows formatted day first as 29-02-2020.
    module.pac->rows = {{QStringLiteral("ANA"), EncodeDate(2020, 2, 29) + EncodeTime(8, 15, 0, 0)}};
    module.pac->Open();
    ExamShapedReport rep;
    const Page page = rep.Prepare().pages.at(0);
    // Left-aligned auto-size texts: their left edge stays at the element's left.
    const struct {
        const char* element;
        const char* text;
        double left, top; // from the paper's corner
    } cases[] = {
        {"QRLabel3", "Nome:", 20.58, 42.02},
        {"QRDBText1", "ANA", 32.23, 42.02},
        {"QRLabel4", "Data Nasc.:", 20.58, 47.57},
        {"QRDBText2", "29-02-2020 08:15:00", 40.43, 47.57},
        {"QRLabel5", "Idade:", 20.58, 53.13},
        {"QRDBText3", "5 meses", 32.23, 53.13},
        {"QRLabel6", "Peso:", 162.40, 42.02},
        {"QRDBText4", "3.500 gr.", 172.98, 42.02},
        {"QRLabel7", "Altura:", 161.34, 47.57},
        {"QRDBText5", "52 cm", 172.98, 47.57},
        {"QRLabel8", "Data de Exame:", 146.53, 53.13},
        {"QRDBText6", "04-11-2024", 172.98, 53.13},
        {"QRLabel10", "______________________________", 113.45, 101.28},
        {"QRLabel11", "o médico", 135.41, 105.51},
    };
    // Each element must print as exactly one line, at its designed left and top, which already
    // include the 10 mm page margin, e.g. 20.58 = 10 + 10.58.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const auto lines = page.Texts(QString::fromLatin1(c.element));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->text, QString::fromUtf8(c.text));
        EXPECT_NEAR(lines[0]->rect.left(), c.left, kTwoDecimals);
        EXPECT_NEAR(lines[0]->rect.top(), c.top, kTwoDecimals);
        // An auto-sized text item is as wide as its measured caption, not as its designed box.
        EXPECT_NEAR(lines[0]->rect.width(), TextWidth(lines[0]->text, lines[0]->font), kExact);
    }
    // Centred texts keep the centre of their boxes.
    const auto type = page.Texts(QStringLiteral("QRDBText7"));
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(type[0]->text, QStringLiteral("Ecografia abdominal"));
    EXPECT_TRUE(type[0]->font.bold());
    // The box starts 10.58 mm into the band and is 169.60 wide, so its centre is 10 + 10.58 +
    // 84.80 = 105.38 whatever the text's width.
    EXPECT_NEAR(type[0]->rect.center().x(), 10 + 10.58 + 169.60 / 2, kTwoDecimals);
    // The element is 6.35 mm below the detail band's top of 61.59, so at 67.94.
    EXPECT_NEAR(type[0]->rect.top(), 61.59 + 6.35, kTwoDecimals);
    const auto name = page.Texts(QStringLiteral("QRLabel9"));
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0]->text, QStringLiteral("DR. COSTA"));
    EXPECT_NEAR(name[0]->rect.center().x(), 10 + 131.37, kTwoDecimals);
    // 12.17 mm below the child band's top of 97.31, so at 109.48.
    EXPECT_NEAR(name[0]->rect.top(), 97.31 + 12.17, kTwoDecimals);
    // The report text, in its box.
    const auto rich = page.RichTexts(QStringLiteral("QRDBRichText1"));
    ASSERT_EQ(rich.size(), 1u);
    EXPECT_NEAR(rich[0]->rect.left(), 20.58, kTwoDecimals);
    // 80.64 is the detail band's top 61.59 plus the element's 19.05 offset, the same offset the
    // pagination tests use.
    EXPECT_NEAR(rich[0]->rect.top(), 80.64, kTwoDecimals);
    // Unlike auto-size labels, the rich text keeps its designed width, because its document is
    // laid out to that width.
    EXPECT_NEAR(rich[0]->rect.width(), 169.60, kExact);
    EXPECT_EQ(rich[0]->document->toPlainText(), QStringLiteral("Normal."));
}

TEST_F(ReportTest, ArialMeasuresLikeTheLayoutWidths) {
    // A metric-compatible face keeps captions within a fraction of a millimetre
    // of the widths they were laid out with; any other sans face is far off.
    const struct {
        const char* text;
        int points;
        double width;
    } cases[] = {{"Nome:", 10, 10.32},  {"Data Nasc.:", 10, 18.52}, {"Idade:", 10, 9.53},
                 {"Peso:", 10, 9.26},   {"Altura:", 10, 10.32},     {"Data de Exame:", 10, 25.14},
                 {"o médico", 8, 11.64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each caption is measured with the Arial face the layout asks for. 0.35 mm is the slack
        // allowed against the widths the positions above were computed with.
        EXPECT_NEAR(TextWidth(QString::fromUtf8(c.text), QFont(QStringLiteral("Arial"), c.points)),
                    c.width, 0.35);
    }
}

// A report with one title band holding one label, for sizing cases.
struct LabelReport {
    // The title band is 20 mm high. The label sits 50 mm from the band's left and 5 mm down and
    // measures 20 by 4.5 mm, so on paper its box is at (60, 15) once the 10 mm margins are added.
    LabelReport() {
        rep.Options = FirstPageHeader | LastPageFooter;
        // Band and label are created with their parent passed in. The struct keeps the raw
        // pointers only so tests can set properties before calling Layout.
        band = new TQRBand(&rep, QStringLiteral("Band"), TQRBandType::rbTitle);
        band->Height = 20;
        label = new TQRLabel(band, QStringLiteral("Label"));
        label->SetBounds(50, 5, 20, 4.5);
    }
    // Runs Prepare anew on each call, so property changes made between calls take effect, and
    // returns the first page by value.
    Page Layout() { return rep.Prepare().pages.at(0); }

    TQuickRep rep;
    TQRBand* band;
    TQRLabel* label;
};

TEST_F(ReportTest, AutoSizeGrowsFromTheEdgeThatTheAlignmentHolds) {
    const QString caption = QStringLiteral("Um texto bem mais largo do que a caixa");
    const double width = TextWidth(caption, QFont(QStringLiteral("Arial"), 10));
    // The caption must overflow the 20 mm box, otherwise the alignment cases could not tell which
    // edge stays fixed.
    ASSERT_GT(width, 20.0);
    const struct {
        TAlignment alignment;
        bool alignToBand;
        double expectedLeft;
    } cases[] = {
        {TAlignment::taLeftJustify, false, 10 + 50},
        {TAlignment::taRightJustify, false, 10 + 70 - width},
        {TAlignment::taCenter, false, 10 + 60 - width / 2},
        {TAlignment::taLeftJustify, true, 10},
        {TAlignment::taRightJustify, true, 10 + 190 - width},
        {TAlignment::taCenter, true, 10 + 95 - width / 2},
    };
    for (const auto& c : cases) {
        // Encodes the case as alignment times ten plus the band flag, e.g. 21 for the second
        // alignment value aligned to the band.
        SCOPED_TRACE(static_cast<int>(c.alignment) * 10 + c.alignToBand);
        LabelReport r;
        r.label->Caption = caption;
        r.label->Alignment = c.alignment;
        r.label->AlignToBand = c.alignToBand;
        const Page page = r.Layout(); // the lines point into it
        const auto lines = page.Texts(QStringLiteral("Label"));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->text, caption);
        EXPECT_NEAR(lines[0]->rect.left(), c.expectedLeft, kExact);
        EXPECT_NEAR(lines[0]->rect.width(), width, kExact);
        // An auto-sized label gets no clip, so its clip rectangle stays the default, invalid one.
        EXPECT_FALSE(lines[0]->clip.isValid());
    }
    // Each line of a multi-line caption prints on a line of its own; the
    // element is as wide as the widest.
    LabelReport r;
    // Both CRLF and a bare LF end a line, giving three lines.
    r.label->Caption = QStringLiteral("a\r\nlinha mais longa\nb");
    r.label->AutoStretch = true;
    const Page page = r.Layout();
    EXPECT_EQ(textOf(page, QStringLiteral("Label")), QStringLiteral("a|linha mais longa|b"));
    const double lineHeight = LineHeight(QFont(QStringLiteral("Arial"), 10));
    const auto lines = page.Texts(QStringLiteral("Label"));
    // Lines stack from the label's top, 10 margin + 5, stepping one Arial 10 line height each.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i]->rect.top(), 10 + 5 + i * lineHeight, kExact);
}

TEST_F(ReportTest, WordWrapBreaksAtWordsToTheElementWidth) {
    const QString text =
        QStringLiteral("um dois três quatro cinco seis sete oito nove dez onze doze treze");
    const QStringList words = text.split(QLatin1Char(' '));
    const QFont font(QStringLiteral("Arial"), 10);
    const double lineHeight = LineHeight(font);
    const struct {
        bool wordWrap;
        bool autoStretch;
        double height;
        int expectedLines; // -1: every wrapped line
    } cases[] = {
        {true, false, 4.5, 1},                  // one line fits: the rest is not printed
        {true, false, 2 * lineHeight + 0.1, 2}, // two whole lines fit
        {true, true, 4.5, -1},                  // stretching shows all
        {false, true, 4.5, 1},                  // no wrap: one clipped line
    };
    for (const auto& c : cases) {
        // Encodes height, wrap and stretch into one number so that failures name their case.
        SCOPED_TRACE(c.height * 100 + c.wordWrap * 10 + c.autoStretch);
        LabelReport r;
        r.label->Caption = text;
        // With AutoSize off the box stays 20 mm wide, so a long caption must either wrap or be
        // clipped.
        r.label->AutoSize = false;
        r.label->WordWrap = c.wordWrap;
        r.label->AutoStretch = c.autoStretch;
        r.label->Height = c.height;
        const Page page = r.Layout();
        const auto lines = page.Texts(QStringLiteral("Label"));
        ASSERT_FALSE(lines.empty());
        // The clip box is the element at (60, 15), 20 wide, and as tall as its set height or, when
        // stretched, as all its lines together. For example, 5 lines of 4 mm in a 4.5 mm box give
        // 20.
        const QRectF box(60, 15, 20, std::max(c.height, lines.size() * lineHeight));
        if (!c.wordWrap) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0]->text, text);
            // Without wrapping, the whole caption stays on one line and relies on the clip to hide
            // what passes the box.
            EXPECT_EQ(lines[0]->clip, box);
            continue;
        }
        // Greedy breaks: every line fits, and the next word would not have.
        int word = 0;
        for (const report::TextItem* line : lines) {
            // Each wrapped line must fit the 20 mm box.
            EXPECT_LE(line->rect.width(), 20.0 + kExact);
            EXPECT_EQ(line->clip, box);
            const QStringList lineWords = line->text.split(QLatin1Char(' '));
            // Lines hold the words in order with none skipped, which is checked by consuming words
            // from the running index.
            EXPECT_EQ(lineWords, words.mid(word, lineWords.size()));
            word += lineWords.size();
            if (word < words.size()) {
                // Adding the next word would have passed 20 mm, so a break was not taken early.
                EXPECT_GT(TextWidth(line->text + QLatin1Char(' ') + words[word], font), 20.0);
            }
        }
        // Without stretching, only the lines that fit print. With stretching, every word must have
        // been consumed.
        if (c.expectedLines > 0)
            EXPECT_EQ(static_cast<int>(lines.size()), c.expectedLines);
        else
            EXPECT_EQ(word, words.size());
        // A stretched element grows its band once its lines pass the band's bottom.
        const double bandHeight = page.Band(QStringLiteral("Band"))->rect.height();
        // The band keeps its 20 mm unless the label's 5 mm offset plus its box passes that. Of
        // these cases, only a stretched box taller than 15 mm can make the band grow.
        EXPECT_NEAR(bandHeight, std::max(20.0, 5 + box.height()), kExact);
    }
}

TEST_F(ReportTest, LongExamTypePrintsOnlyItsFirstLine) {
    // The exam-type table is closed so its row can be replaced before reopening.
    module.tipo->Close();
    // The first word-wrapped line at 169.60 mm ends after the x's.
    module.tipo->rows = {{QStringLiteral("Ecografia ") + QString(60, QLatin1Char('x')) +
                          QLatin1Char(' ') + QString(60, QLatin1Char('y')) +
                          QStringLiteral(" com estudo doppler")}};
    module.tipo->Open();
    ExamShapedReport rep;
    const Page page = rep.Prepare().pages.at(0);
    const auto lines = page.Texts(QStringLiteral("QRDBText7"));
    ASSERT_EQ(lines.size(), 1u);
    // Only the first wrapped line of the centred type element prints, and the rest of the row's
    // text is dropped.
    EXPECT_EQ(lines[0]->text, QStringLiteral("Ecografia ") + QString(60, QLatin1Char('x')));
    // The detail band keeps its designed 35.72 mm (97.31 - 61.59), so the long type does not grow
    // it.
    EXPECT_NEAR(page.Band(QStringLiteral("DetailBand1"))->rect.height(), 35.72, kExact);
}

TEST_F(ReportTest, LongDoctorNameWrapsCentredAndGrowsTheSignatureBand) {
    module.med->Close();
    module.med->rows = {{1, QStringLiteral("DR. JOAQUIM ALBERTO DOS SANTOS PEREIRA DE VASCONCELOS "
                                           "E MENEZES")}};
    module.med->Open();
    ExamShapedReport rep;
    const Page page = rep.Prepare().pages.at(0);
    const auto lines = page.Texts(QStringLiteral("QRLabel9"));
    // The name must wrap, otherwise the band-growth checks below would test nothing.
    ASSERT_GE(lines.size(), 2u);
    const double lineHeight = LineHeight(QFont(QStringLiteral("Arial"), 8));
    const report::BandPlacement* child = page.Band(QStringLiteral("ChildBand1"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Every wrapped line is centred on the same x; 131.365 is the unrounded form of the 131.37
        // used in the exam-report test.
        EXPECT_NEAR(lines[i]->rect.center().x(), 10 + 131.365, kExact);
        EXPECT_LE(lines[i]->rect.width(), 72.23 + kExact);
        // Lines stack downward from 12.17 mm below the child band's top, one Arial 8 line height
        // apart.
        EXPECT_NEAR(lines[i]->rect.top(), child->rect.top() + 12.17 + i * lineHeight, kExact);
    }
    // The child band is its designed 17.20 mm (114.51 - 97.31) or, if larger, the label's offset
    // plus all its lines.
    EXPECT_NEAR(child->rect.height(), std::max(17.20, 12.17 + lines.size() * lineHeight), kExact);
    EXPECT_GT(child->rect.height(), 17.20);
}

TEST_F(ReportTest, RichTextStretchesItsElementAndItsBand) {
    ExamShapedReport rep;
    // Short text: the band keeps its height.
    Page page = rep.Prepare().pages.at(0);
    EXPECT_NEAR(page.Band(QStringLiteral("DetailBand1"))->rect.height(), 35.72, kExact);

    // The fifth field of the exam row holds the report text. Paragraphs(20) yields twenty one-line
    // paragraphs, as the count of 20 lines below checks.
    module.SetExam({5, 3500, 52, EncodeDate(2024, 11, 4), Paragraphs(20), 1});
    page = rep.Prepare().pages.at(0);
    const auto rich = page.RichTexts(QStringLiteral("QRDBRichText1"));
    ASSERT_EQ(rich.size(), 1u);
    // Line spans are measured in mm from the top of the document, and these are the offsets that
    // sourceTop and the slice heights refer to.
    const auto lines = report::DocumentLines(*rich[0]->document);
    ASSERT_EQ(lines.size(), 20u);
    // Since nothing came before this, the single slice starts at the document's start.
    EXPECT_EQ(rich[0]->sourceTop, 0.0);
    EXPECT_NEAR(rich[0]->rect.height(), lines.back().bottom, kExact);
    const report::BandPlacement* detail = page.Band(QStringLiteral("DetailBand1"));
    // The detail band grows to the element's 19.05 mm offset plus the whole document height.
    EXPECT_NEAR(detail->rect.height(), 19.05 + lines.back().bottom, kExact);
    // The child band moves down with the grown detail band and starts where the detail band ends.
    EXPECT_NEAR(page.Band(QStringLiteral("ChildBand1"))->rect.top(), detail->rect.bottom(), kExact);

    // Without stretching, only the whole lines inside the element print.
    rep.text->AutoStretch = false;
    page = rep.Prepare().pages.at(0);
    const auto clipped = page.RichTexts(QStringLiteral("QRDBRichText1"));
    ASSERT_EQ(clipped.size(), 1u);
    // With 10.85 mm of room from the start, SliceEnd gives the bottom of the last whole line that
    // fits.
    const double end = report::SliceEnd(lines, 0, 10.85);
    EXPECT_LT(end, 10.85);
    // The slice stops short of the room, but one more line of the second line's height would pass
    // it.
    EXPECT_GT(end + (lines[1].bottom - lines[1].top), 10.85);
    EXPECT_NEAR(clipped[0]->rect.height(), end, kExact);
    EXPECT_NEAR(page.Band(QStringLiteral("DetailBand1"))->rect.height(), 35.72, kExact);
}

TEST_F(ReportTest, LongTextRunsOverPagesKeepingHeaderAndFooterSpace) {
    // With 150 one-line paragraphs, the text needs more than one page.
    module.SetExam({5, 3500, 52, EncodeDate(2024, 11, 4), Paragraphs(150), 1});
    ExamShapedReport rep;
    const PreparedReport out = rep.Prepare();
    ASSERT_EQ(out.pages.size(), 3u);
    // Each page's slice must refer to one shared document, so that slices index into the same line
    // spans.
    std::shared_ptr<const QTextDocument> document;
    // Source offset in mm where the previous page's slice ended; 0 before the first page.
    double printedTo = 0;
    for (std::size_t p = 0; p < out.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const Page& page = out.pages[p];
        const report::BandPlacement* header = page.Band(QStringLiteral("PageHeaderBand1"));
        const report::BandPlacement* footer = page.Band(QStringLiteral("PageFooterBand1"));
        ASSERT_TRUE(header && footer);
        EXPECT_NEAR(header->rect.top(), 10.0, kExact);
        EXPECT_NEAR(header->rect.bottom(), kPage1Body, kTwoDecimals);
        EXPECT_NEAR(footer->rect.top(), kBodyBottom, kTwoDecimals);
        EXPECT_NEAR(footer->rect.bottom(), 287.0, kTwoDecimals);
        // The patient block and the exam type print on the first page only.
        EXPECT_EQ(page.Band(QStringLiteral("TitleBand1")) != nullptr, p == 0);
        EXPECT_EQ(page.Texts(QStringLiteral("QRLabel3")).size(), p == 0 ? 1u : 0u);
        EXPECT_EQ(page.Texts(QStringLiteral("QRDBText7")).size(), p == 0 ? 1u : 0u);

        const report::BandPlacement* detail = page.Band(QStringLiteral("DetailBand1"));
        ASSERT_NE(detail, nullptr);
        // On later pages the detail band is marked as a continuation of the one started on page
        // one.
        EXPECT_EQ(detail->continuation, p > 0);
        if (p > 0) {
            // The title does not repeat, so a continued detail band starts right under the page
            // header.
            EXPECT_NEAR(detail->rect.top(), header->rect.bottom(), kExact);
        }
        const auto slices = page.RichTexts(QStringLiteral("QRDBRichText1"));
        ASSERT_EQ(slices.size(), 1u);
        if (!document)
            document = slices[0]->document;
        EXPECT_EQ(slices[0]->document, document);
        const auto lines = report::DocumentLines(*document);
        // The slice keeps the element's 19.05 mm offset in its band on every page, continuations
        // included.
        EXPECT_NEAR(slices[0]->rect.top(), detail->rect.top() + 19.05, kExact);
        // Each slice starts where NextSliceStart puts it after the previous end, skipping a
        // paragraph gap left at the break.
        EXPECT_NEAR(slices[0]->sourceTop, report::NextSliceStart(lines, printedTo), kExact);
        EXPECT_LE(slices[0]->rect.bottom(), footer->rect.top() + kExact);
        // The end of this slice in document coordinates, which becomes the start reference for the
        // next page.
        printedTo = slices[0]->sourceTop + slices[0]->rect.height();

        // Breaks fall after a whole line, and a page leaves no room for one more.
        const auto last =
            std::find_if(lines.begin(), lines.end(), [&](const report::LineSpan& line) {
                // The slice must end exactly at some line's bottom, i.e. the break never cuts a
                // line.
                return std::abs(line.bottom - printedTo) < kExact;
            });
        ASSERT_NE(last, lines.end());
        if (p + 1 < out.pages.size()) {
            ASSERT_NE(last + 1, lines.end());
            const double nextHeight = (last + 1)->bottom - (last + 1)->top;
            // Had the next line been added to this page, it would have passed the body bottom, so
            // the page is as full as whole lines allow.
            EXPECT_GT(slices[0]->rect.bottom() + nextHeight, kBodyBottom);
        } else {
            // On the last page the slice runs to the document's final line.
            EXPECT_EQ(last + 1, lines.end());
        }
    }
    // The signature block follows the end of the text on the last page.
    const Page& last = out.pages.back();
    const report::BandPlacement* child = last.Band(QStringLiteral("ChildBand1"));
    ASSERT_NE(child, nullptr);
    EXPECT_NEAR(child->rect.top(), last.Band(QStringLiteral("DetailBand1"))->rect.bottom(), kExact);
    // The detail band ends with the text slice, so the signature band sits right under the text.
    EXPECT_NEAR(child->rect.top(), last.RichTexts().at(0)->rect.bottom(), kExact);
    // The signature band prints once, after the text, so it is absent from page one.
    EXPECT_EQ(out.pages[0].Band(QStringLiteral("ChildBand1")), nullptr);
}

TEST_F(ReportTest, ChildBandThatDoesNotFitMovesWholeToTheNextPage) {
    // Fill the first page with text until less than the child band's height is left.
    const auto sample = report::DocumentLines(*report::LayoutRichText(
        Paragraphs(2), QFont(QStringLiteral("Arial"), 9), 169.60, Qt::AlignLeft));
    // The line pitch, paragraph gap included, measured in the element's Arial 9 pt at its 169.60
    // mm width.
    const double lineHeight = sample[1].top - sample[0].top;
    // As many one-line paragraphs as fit between 80.66 and the body bottom, e.g. a 4 mm pitch
    // gives 201.31 / 4, truncated to 50. This leaves less than one pitch, and thus less than the
    // child band's 17.20 mm, on page one.
    const int count = static_cast<int>((kBodyBottom - 80.66) / lineHeight);
    module.SetExam({5, 3500, 52, EncodeDate(2024, 11, 4), Paragraphs(count), 1});
    ExamShapedReport rep;
    const PreparedReport out = rep.Prepare();
    ASSERT_EQ(out.pages.size(), 2u);
    const report::BandPlacement* detail = out.pages[0].Band(QStringLiteral("DetailBand1"));
    ASSERT_NE(detail, nullptr);
    // The room left under the text is below the child band's 17.20 mm, which is what forces it
    // onto the next page.
    EXPECT_GT(detail->rect.bottom() + 17.20, kBodyBottom);
    EXPECT_EQ(out.pages[0].Band(QStringLiteral("ChildBand1")), nullptr);
    // No part of the child band prints on page one; it is not split.
    EXPECT_TRUE(out.pages[0].Texts(QStringLiteral("QRLabel11")).empty());

    const Page& second = out.pages[1];
    EXPECT_EQ(bandNames(second),
              (std::vector<QString>{"PageHeaderBand1", "ChildBand1", "PageFooterBand1"}));
    const report::BandPlacement* child = second.Band(QStringLiteral("ChildBand1"));
    // The moved band starts at the body top under the header.
    EXPECT_NEAR(child->rect.top(), kPage1Body, kTwoDecimals);
    EXPECT_NEAR(child->rect.height(), 17.20, kExact);
    EXPECT_EQ(textOf(second, QStringLiteral("QRLabel11")), QStringLiteral("o médico"));
    EXPECT_EQ(textOf(second, QStringLiteral("QRLabel9")), QStringLiteral("DR. COSTA"));
    // Elements keep their offsets inside the moved band; 8.20 matches 105.51 - 97.31 from the
    // exam-report test.
    EXPECT_NEAR(second.Texts(QStringLiteral("QRLabel11")).at(0)->rect.top(), kPage1Body + 8.20,
                kTwoDecimals);
}

TEST_F(ReportTest, PrintEventsRunOnlyForNonEmptyTextsAndTheirTextIsLaidOut) {
    LabelReport r;
    // The label has no caption, so its handler must never run.
    auto* empty = new TQRLabel(r.band, QStringLiteral("Empty"));
    auto* cleared = new TQRLabel(r.band, QStringLiteral("Cleared"));
    cleared->Caption = QStringLiteral("some text");
    QStringList seen;
    // The handler receives the text by reference, so whatever it assigns is what gets laid out.
    auto record = [&seen](QObject* sender, QString& value) {
        seen << sender->objectName() + QLatin1Char('=') + value;
    };
    const QString replaced = QStringLiteral("um texto posto pelo evento");
    r.label->Caption = QStringLiteral("abc");
    r.label->OnPrint = [&](QObject* sender, QString& value) {
        record(sender, value);
        value = replaced;
    };
    // Empty gets only the recorder; the expectation below shows it is never called.
    empty->OnPrint = record;
    // The handler clears the text, which must leave the element with no printed line.
    cleared->OnPrint = [&](QObject* sender, QString& value) {
        record(sender, value);
        value.clear();
    };
    Page page = r.Layout();
    // Handlers run in the element order they were created in, and only for texts that were
    // non-empty before the event.
    EXPECT_EQ(seen, (QStringList{"Label=abc", "Cleared=some text"}));
    EXPECT_EQ(textOf(page, QStringLiteral("Label")), replaced);
    // The width is measured from the replaced text in the report's font, so layout happens after
    // the event.
    EXPECT_NEAR(page.Texts(QStringLiteral("Label")).at(0)->rect.width(),
                TextWidth(replaced, r.rep.Font), kExact);
    EXPECT_TRUE(page.Texts(QStringLiteral("Empty")).empty());
    EXPECT_TRUE(page.Texts(QStringLiteral("Cleared")).empty());
    // The stored caption is untouched, so the next run raises the event again.
    EXPECT_EQ(r.label->Caption, QStringLiteral("abc"));
    // A second run shows the event fires again with the stored caption.
    r.Layout();
    EXPECT_EQ(seen.count(QStringLiteral("Label=abc")), 2);
}

TEST_F(ReportTest, FieldTextsPrintDisplayTextsAndSkipTheHandlerWhenEmpty) {
    const struct {
        QVariant idade, peso, altura;
        const char *age, *weight, *height;
    } cases[] = {
        {5, 3500, 52, "5 meses", "3.500 gr.", "52 cm"},
        {0, 999, 1234, "0 meses", "999 gr.", "1.234 cm"},
        {1, 0, QVariant(), "1 meses", "", ""},
        {QVariant(), QVariant(), 0, "", "", ""},
    };
    ExamShapedReport rep;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        // A null report text leaves no rich-text item, as the last check in the loop expects.
        module.SetExam({c.idade, c.peso, c.altura, EncodeDate(2024, 11, 4), QVariant(), 1});
        const Page page = rep.Prepare().pages.at(0);
        EXPECT_EQ(textOf(page, QStringLiteral("QRDBText3")), QString::fromUtf8(c.age));
        EXPECT_EQ(textOf(page, QStringLiteral("QRDBText4")), QString::fromUtf8(c.weight));
        EXPECT_EQ(textOf(page, QStringLiteral("QRDBText5")), QString::fromUtf8(c.height));
        // The captions beside empty fields still print.
        EXPECT_EQ(textOf(page, QStringLiteral("QRLabel6")), QStringLiteral("Peso:"));
        EXPECT_EQ(textOf(page, QStringLiteral("QRLabel7")), QStringLiteral("Altura:"));
        EXPECT_TRUE(page.RichTexts(QStringLiteral("QRDBRichText1")).empty());
    }
}

TEST_F(ReportTest, ClosedOrEmptyTablesPrintNothingAndTheRunGoesOn) {
    ExamShapedReport rep;
    // The baseline, from the fixture's full tables, that each variant's bands are compared to.
    const PreparedReport full = rep.Prepare();
    // Variant 0 closes the exam table, 1 reopens it with no rows, and 2 also closes the doctors'
    // table.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        module.eco->Close();
        if (variant == 1) {
            module.eco->rows.clear(); // a patient without exams
            module.eco->Open();
        }
        if (variant == 2)
            module.med->Close(); // and the doctors closed too
        const PreparedReport out = rep.Prepare();
        ASSERT_EQ(out.pages.size(), 1u);
        const Page& page = out.pages[0];
        for (const char* element : {"QRDBText3", "QRDBText4", "QRDBText5", "QRDBText6", "QRLabel9"})
            EXPECT_EQ(textOf(page, QString::fromLatin1(element)), QString()) << element;
        EXPECT_TRUE(page.RichTexts().empty());
        // Elements bound to the tables left open still print their rows.
        EXPECT_EQ(textOf(page, QStringLiteral("QRDBText1")), QStringLiteral("MARIA DA SILVA"));
        EXPECT_EQ(textOf(page, QStringLiteral("QRDBText7")), QStringLiteral("Ecografia abdominal"));
        EXPECT_EQ(textOf(page, QStringLiteral("QRLabel11")), QStringLiteral("o médico"));
        // Missing data changes no band's position or size, so the bands match the baseline.
        EXPECT_EQ(bandNames(page), bandNames(full.pages[0]));
        for (std::size_t b = 0; b < page.bands.size(); ++b)
            EXPECT_EQ(page.bands[b].rect, full.pages[0].bands[b].rect);
        // Restores the exam row and the doctors' table so the next variant starts from the full
        // state.
        module.eco->rows = {{5, 3500, 52, EncodeDate(2024, 11, 4), QStringLiteral("Normal."), 1}};
        module.eco->Close();
        module.eco->Open();
        module.med->Open();
    }
}

TEST_F(ReportTest, MemoContentPrintsAsRichTextOrAsPlainTextInTheElementFont) {
    ExamShapedReport rep;
    const struct {
        const char* content;
        const char* plain;
        bool bold;
    } cases[] = {
        {"Texto simples\nsegunda linha", "Texto simples\nsegunda linha", false},
        {"{\\rtf1\\ansi {\\b Negrito} normal\\par fim}", "Negrito normal\nfim", true},
        {"{\\rtf", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        module.SetExam({5, 3500, 52, EncodeDate(2024, 11, 4), QString::fromLatin1(c.content), 1});
        const Page page = rep.Prepare().pages.at(0);
        const auto rich = page.RichTexts(QStringLiteral("QRDBRichText1"));
        // An empty expected text marks the unreadable content: either no item prints or its
        // document is empty.
        if (*c.plain == '\0') {
            EXPECT_TRUE(rich.empty() || rich[0]->document->toPlainText().isEmpty());
            continue;
        }
        ASSERT_EQ(rich.size(), 1u);
        const QTextDocument& document = *rich[0]->document;
        EXPECT_EQ(document.toPlainText(), QString::fromLatin1(c.plain));
        // The character format of the first fragment of the first block, which is where the bold
        // run starts in the RTF case.
        const QTextCharFormat first = document.begin().begin().fragment().charFormat();
        EXPECT_EQ(first.font().bold(), c.bold);
        // Text without a size of its own takes the element's Arial 9 pt.
        const QFont resolved = first.font().resolve(document.defaultFont());
        EXPECT_EQ(resolved.pointSizeF(), 9.0);
        EXPECT_EQ(resolved.family(), QStringLiteral("Arial"));
    }
}

TEST_F(ReportTest, TabsStopEveryHalfInchInPlainAndRichTextAndLabels) {
    constexpr double kHalfInch = 12.70;
    ExamShapedReport rep;
    // Replaces the doctor's name with a tab-separated text so the label case below has a tab to
    // measure.
    rep.doctor->OnPrint = [](QObject*, QString& value) { value = QStringLiteral("a\tb"); };
    const char* contents[] = {"a\tb\tc", "{\\rtf1\\ansi a\\tab b\\tab c\\par}"};
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        module.SetExam({5, 3500, 52, EncodeDate(2024, 11, 4), QString::fromLatin1(content), 1});
        const PreparedReport pages = rep.Prepare();
        const Page& page = pages.pages.at(0);
        const auto rich = page.RichTexts(QStringLiteral("QRDBRichText1"));
        ASSERT_EQ(rich.size(), 1u);
        // The first line of the first block. cursorToX(2) is the x of the character after "a" and
        // the tab, so it lands on the first stop.
        const QTextLine line = rich[0]->document->begin().layout()->lineAt(0);
        // LayoutToMm converts the layout's units to millimetres for comparison with the 12.70 mm
        // stop.
        EXPECT_NEAR(report::LayoutToMm(line.cursorToX(2)), kHalfInch, 0.01);
        EXPECT_NEAR(report::LayoutToMm(line.cursorToX(4)), 2 * kHalfInch, 0.01);

        // Saved and loaded pages keep the stops.
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        // Round-trips the pages through an in-memory buffer. The seek back to 0 is needed because
        // writing leaves the position at the end.
        ASSERT_TRUE(report::SavePages(pages, buffer));
        buffer.seek(0);
        const auto loaded = report::LoadPages(buffer);
        ASSERT_TRUE(loaded.has_value());
        const QTextDocument& again = *loaded->pages.at(0).RichTexts().at(0)->document;
        EXPECT_NEAR(report::LayoutToMm(again.begin().layout()->lineAt(0).cursorToX(4)),
                    2 * kHalfInch, 0.01);
    }
    // A label's text measures its tab to the same stop.
    const report::PreparedReport prepared = rep.Prepare(); // the texts point into it
    const auto name = prepared.pages.at(0).Texts(QStringLiteral("QRLabel9"));
    ASSERT_EQ(name.size(), 1u);
    // "a" ends before the first stop, so the width is the 12.70 mm stop plus the width of "b".
    EXPECT_NEAR(name[0]->rect.width(),
                kHalfInch + TextWidth(QStringLiteral("b"), QFont(QStringLiteral("Arial"), 8)),
                0.01);
}

TEST_F(ReportTest, ElementsBindByQualifiedNameWhenTheTableRegistersLater) {
    LabelReport r;
    auto* text = new TQRDBText(r.band, QStringLiteral("Later"));
    text->SetBounds(10, 10, 30, 4.5);
    // The dataset is named as module and table, which cannot be found until such a module
    // registers.
    text->SetDataSetName(QStringLiteral("LateModule.Rows"));
    // Lower case here matches the field registered as NOME.
    text->DataField = QStringLiteral("nome"); // any case
    EXPECT_EQ(text->DataSet(), nullptr);
    // Unbound, the element prints an empty text rather than failing.
    EXPECT_EQ(textOf(r.Layout(), QStringLiteral("Later")), QString());

    TComponent late(nullptr, QStringLiteral("LateModule"));
    auto* rows = new FixedRows(&late, QStringLiteral("Rows"));
    new TStringField(rows, QStringLiteral("RowsNOME"), QStringLiteral("NOME"), 20);
    rows->rows = {{QStringLiteral("chegou depois")}};
    rows->Open();
    // Registering the module makes the qualified name resolvable, so DataSet finds the table on
    // the next lookup.
    ComponentRegistry::instance().Register(&late);
    EXPECT_EQ(text->DataSet(), rows);
    EXPECT_EQ(textOf(r.Layout(), QStringLiteral("Later")), QStringLiteral("chegou depois"));
}

TEST_F(ReportTest, DetailPrintsOncePerRowOfTheReportDataSet) {
    FixedRows rows(nullptr, QStringLiteral("Rows"));
    new TIntegerField(&rows, QStringLiteral("RowsN"), QStringLiteral("N"));
    rows.rows = {{1}, {2}, {3}};
    TQuickRep rep;
    auto* detail = new TQRBand(&rep, QStringLiteral("Detail"), TQRBandType::rbDetail);
    detail->Height = 8;
    auto* text = new TQRDBText(detail, QStringLiteral("N"));
    text->SetDataSet(&rows);
    text->DataField = QStringLiteral("N");
    text->SetBounds(0, 1, 10, 4.5);
    auto* title = new TQRBand(&rep, QStringLiteral("Title"), TQRBandType::rbTitle);
    title->Height = 12;
    // Detail bands repeat once per row of this dataset.
    rep.SetDataSet(&rows);

    rep.PrintIfEmpty = false;
    // The dataset is not open yet. With PrintIfEmpty false that yields no page at all.
    EXPECT_TRUE(rep.Prepare().pages.empty()); // closed data set, nothing to print
    rep.PrintIfEmpty = true;
    Page page = rep.Prepare().pages.at(0);
    // PrintIfEmpty prints the page with its title but without any detail.
    EXPECT_EQ(bandNames(page), (std::vector<QString>{"Title"})); // empty: no detail

    rows.Open();
    page = rep.Prepare().pages.at(0);
    EXPECT_EQ(bandNames(page), (std::vector<QString>{"Title", "Detail", "Detail", "Detail"}));
    EXPECT_EQ(textOf(page, QStringLiteral("N")), QStringLiteral("1|2|3"));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(page.bands[i + 1].rect.top(), 10 + 12 + 8 * i, kExact);

    rep.SetDataSet(nullptr);
    rep.PrintIfEmpty = false;
    // Without a dataset, PrintIfEmpty false again gives no page.
    EXPECT_TRUE(rep.Prepare().pages.empty());
}

TEST_F(ReportTest, DetailsFillColumnsBeforeANewPage) {
    FixedRows rows(nullptr, QStringLiteral("Rows"));
    new TIntegerField(&rows, QStringLiteral("RowsN"), QStringLiteral("N"));
    for (int i = 1; i <= 30; ++i)
        rows.rows.push_back({i});
    rows.Open();
    TQuickRep rep;
    rep.Page.Columns = 2;
    // Two columns 10 mm apart share 190 mm, so each is (190 - 10) / 2 = 90 wide and the second
    // starts at 10 + 90 + 10 = 110.
    rep.Page.ColumnSpace = 10;
    rep.SetDataSet(&rows);
    auto* title = new TQRBand(&rep, QStringLiteral("Title"), TQRBandType::rbTitle);
    title->Height = 37;
    auto* detail = new TQRBand(&rep, QStringLiteral("Detail"), TQRBandType::rbDetail);
    detail->Height = 20; // 240 mm below the title: 12 rows per column
    const PreparedReport out = rep.Prepare();
    // Twelve rows fit per column, so 24 per page and the remaining 6 go onto page two.
    ASSERT_EQ(out.pages.size(), 2u);
    std::vector<QRectF> rects;
    for (const Page& page : out.pages)
        for (const report::BandPlacement& band : page.bands)
            if (band.band == QStringLiteral("Detail"))
                rects.push_back(band.rect);
    ASSERT_EQ(rects.size(), 30u);
    for (const QRectF& rect : rects)
        EXPECT_NEAR(rect.width(), 90.0, kExact);
    EXPECT_NEAR(rects[0].left(), 10.0, kExact);
    // The first detail starts under the 37 mm title, at 10 + 37.
    EXPECT_NEAR(rects[0].top(), 47.0, kExact);
    EXPECT_NEAR(rects[11].top(), 47.0 + 11 * 20, kExact);
    EXPECT_NEAR(rects[12].left(), 110.0, kExact); // second column, back at the column top
    EXPECT_NEAR(rects[12].top(), 47.0, kExact);
    EXPECT_NEAR(rects[24].left(), 10.0, kExact); // second page, no title
    // Page two has no title, so its column starts at the top margin.
    EXPECT_NEAR(rects[24].top(), 10.0, kExact);
}

TEST_F(ReportTest, HeaderAndFooterOptionsChooseTheFirstAndLastPages) {
    const struct {
        TQROptions options;
        bool headerFirst, footerLast;
    } cases[] = {{0, false, false},
                 {FirstPageHeader, true, false},
                 {LastPageFooter, false, true},
                 {FirstPageHeader | LastPageFooter, true, true}};
    for (const auto& c : cases) {
        // Three 100 mm details leave room for two on page one, with or without the 15 mm header,
        // so each case gives two pages.
        SCOPED_TRACE(c.options);
        TQuickRep rep;
        rep.Options = c.options;
        rep.Frame.DrawLeft = true;
        rep.Frame.DrawRight = true;
        auto* header = new TQRBand(&rep, QStringLiteral("Header"), TQRBandType::rbPageHeader);
        header->Height = 15;
        auto* footer = new TQRBand(&rep, QStringLiteral("Footer"), TQRBandType::rbPageFooter);
        footer->Height = 7;
        for (int i = 0; i < 3; ++i) {
            auto* detail =
                new TQRBand(&rep, QStringLiteral("Detail%1").arg(i), TQRBandType::rbDetail);
            detail->Height = 100;
        }
        const PreparedReport out = rep.Prepare();
        ASSERT_EQ(out.pages.size(), 2u);
        EXPECT_EQ(out.pages[0].Band(QStringLiteral("Header")) != nullptr, c.headerFirst);
        // Options only choose the first and last pages; a middle or later page prints its header
        // regardless.
        EXPECT_NE(out.pages[1].Band(QStringLiteral("Header")), nullptr);
        EXPECT_NE(out.pages[0].Band(QStringLiteral("Footer")), nullptr);
        EXPECT_EQ(out.pages[1].Band(QStringLiteral("Footer")) != nullptr, c.footerLast);
        // The body starts at the top margin where no header prints; the footer's
        // space is kept on every page.
        EXPECT_NEAR(out.pages[0].Band(QStringLiteral("Detail0"))->rect.top(),
                    c.headerFirst ? 25.0 : 10.0, kExact);
        // 280 is 287 minus the 7 mm footer, so the footer's space is reserved even where the
        // footer does not print.
        EXPECT_NEAR(out.pages[0].Band(QStringLiteral("Footer"))->rect.top(), 280.0, kExact);
        EXPECT_NEAR(out.pages[1].Band(QStringLiteral("Detail2"))->rect.top(), 25.0, kExact);
        // The report frame: a line down each side of the margins, on every page.
        for (const Page& page : out.pages) {
            const auto rules = page.Rules();
            ASSERT_EQ(rules.size(), 2u);
            EXPECT_NEAR(rules[0]->rect.left(), 10.0, kExact);
            EXPECT_NEAR(rules[1]->rect.right(), 200.0, kExact);
            // The frame runs from margin to margin, 297 - 2 x 10 = 277 mm.
            EXPECT_NEAR(rules[0]->rect.height(), 277.0, kExact);
        }
    }
}

TEST(Pagination, SliceEndBreaksBetweenLines) {
    // Four 4 mm lines with a 1 mm gap after the second, as between paragraphs.
    const std::vector<report::LineSpan> lines{{0, 4}, {4, 8}, {9, 13}, {13, 17}};
    const struct {
        double start, room, end;
    } cases[] = {
        {0, 100, 17}, // everything fits
        {0, 8, 8},    // exactly two lines
        {0, 12.9, 8}, // the third line would pass: the slice ends after the second
        {0, 3, 0},    // not even one line
        {9, 4, 13},   // from a break, one more line
        {9, 8, 17},   // the rest
        {17, 5, 17},  // nothing left
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(report::SliceEnd(lines, c.start, c.room), c.end)
            << c.start << " + " << c.room;
    // No lines give an end equal to the start, 0.
    EXPECT_DOUBLE_EQ(report::SliceEnd({}, 0, 10), 0);
    // The gap between paragraphs at a break is not carried to the next page.
    EXPECT_DOUBLE_EQ(report::NextSliceStart(lines, 8), 9);
    EXPECT_DOUBLE_EQ(report::NextSliceStart(lines, 4), 4);
    EXPECT_DOUBLE_EQ(report::NextSliceStart(lines, 17), 17);
}

// VisibleLines counts whole lines that fit in the height, capped at the line count, and with at
// least one shown when any exist, as the 3 mm case gives 1.
TEST(Pagination, VisibleLinesAndPageRanges) {
    const struct {
        int count;
        double lineHeight, height;
        int visible;
    } lines[] = {{0, 4, 10, 0}, {5, 4, 10, 2}, {5, 4, 8, 2}, {5, 4, 3, 1}, {1, 4, 100, 1}};
    for (const auto& c : lines)
        EXPECT_EQ(report::VisibleLines(c.count, c.lineHeight, c.height), c.visible)
            << c.count << " lines in " << c.height;
    // PagesInRange takes first and last as 1-based page numbers, with 0 meaning no bound, and
    // returns 0-based indices. A last number beyond the count is clamped, and a first beyond it
    // gives nothing.
    const struct {
        int count, first, last;
        std::vector<int> pages;
    } ranges[] = {{3, 0, 0, {0, 1, 2}}, {3, 2, 0, {1, 2}}, {3, 0, 2, {0, 1}},
                  {3, 2, 2, {1}},       {3, 4, 9, {}},     {3, 2, 9, {1, 2}}};
    for (const auto& c : ranges)
        EXPECT_EQ(report::PagesInRange(c.count, c.first, c.last), c.pages)
            << c.first << ".." << c.last;
}

} // namespace

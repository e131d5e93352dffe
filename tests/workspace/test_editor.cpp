/*
 * Tests the rich-text report editor on the patients page: its style toolbar and pop-up menu, how a
 * click restyles the selection or the typing position, what posting stores, and how browse mode,
 * Esc, undo and redo behave. Each test starts at the first patient. NewExamWithReport inserts an
 * exam with Ctrl+E and types into the editor, SelectWord picks a word with the keys, and FormatAt
 * reads one character's format straight from the editor's document, so checks do not depend on the
 * editor's own attribute accessors. IsStyledArial10 states what every styled character must look
 * like once a style button has been clicked.
 */
#include "WorkspaceFixture.h"

#include "platform/richtext/RichText.h"
#include "platform/ui/Hints.h"
#include "workspace/frase.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTextCursor>

namespace {

// The report editor on the patients page, over a new exam of the first patient.
class ReportEditorTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Moves to the first patient so every test begins on the same record, wherever the data
        // module left the cursor.
        DataModule1->TablePac->First();
    }

    static TDBRichEdit* Editor() { return MainForm->Editor; }

    // A new exam through "Novo Exame", then its report typed into the editor.
    static void NewExamWithReport(const QString& text) {
        // Ctrl+E sent to the main window inserts the exam; the table must be in insert state
        // before typing, since in browse state the editor refuses input.
        QTest::keyClick(MainForm, Qt::Key_E, Qt::ControlModifier);
        ASSERT_EQ(DataModule1->TableEco->State(), TDataSetState::dsInsert);
        // Clicking the viewport puts the focus in the editor so the typed keys reach it.
        QTest::mouseClick(Editor()->viewport(), Qt::LeftButton);
        QTest::keyClicks(Editor(), text);
    }
    // Selects the n-th word (from 0) with the keyboard.
    static void SelectWord(int n) {
        // Ctrl+Home goes to the start, n word jumps reach the wanted word, and Ctrl+Shift+Right
        // selects up to the next word boundary; in "alfa beta gama", n = 1 starts the selection at
        // position 5.
        QTest::keyClick(Editor(), Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < n; ++i)
            QTest::keyClick(Editor(), Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(Editor(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    }
    static void Click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The format of the character at `position` of the editor's text.
    static QTextCharFormat FormatAt(int position) {
        QTextCursor cursor(Editor()->document());
        // A cursor's charFormat is the format of the character before it, so the position is one
        // past the character read; FormatAt(0) reads the first letter with the cursor at 1.
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    static bool IsStyledArial10(const QTextCharFormat& f) {
        // The first family must match and the size round to 10 points, and no foreground brush may
        // be set, meaning any colour was removed rather than changed.
        return f.fontFamilies().toStringList().value(0) == QLatin1String("Arial") &&
               qRound(f.fontPointSize()) == 10 && !f.hasProperty(QTextFormat::ForegroundBrush);
    }
};

TEST_F(ReportEditorTest, ToolbarEditorAndPopUpMenuAsLaidOut) {
    const struct {
        QToolButton* button;
        const char* hint;
        int tag;
    } buttons[] = {{MainForm->ToolButton10, "negrito", 1},
                   {MainForm->ToolButton12, "sublinhado", 2},
                   {MainForm->ToolButton14, "itálico", 3}};
    for (const auto& b : buttons) {
        EXPECT_TRUE(b.button->isCheckable());
        EXPECT_FALSE(b.button->isChecked());
        EXPECT_EQ(b.button->size(), QSize(23, 22));
        EXPECT_EQ(HintOf(b.button), QString::fromUtf8(b.hint));
        // Tags 1 to 3 go with bold, underline and italic, matching the three hints in that order.
        EXPECT_EQ(b.button->property("Tag").toInt(), b.tag);
        EXPECT_FALSE(b.button->icon().isNull());
    }
    EXPECT_EQ(MainForm->ToolBar2->height(), 26);
    EXPECT_EQ(Editor()->Color(), QColor(255, 255, 189));
    EXPECT_EQ(Editor()->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(Editor()->font().pixelSize(), 13);
    EXPECT_EQ(HintOf(Editor()), QStringLiteral("Botão da Direita para frases/conclusões"));
    EXPECT_EQ(Editor()->DataSource(), DataModule1->DataSourceEco);
    QStringList items;
    // Each item becomes its caption followed by its Tag, and a separator becomes "-", so a single
    // comparison checks order, captions and tags together.
    for (QAction* a : MainForm->PopupMenu1->actions())
        items << (a->isSeparator() ? QStringLiteral("-")
                                   : a->text() + QString::number(a->property("Tag").toInt()));
    EXPECT_EQ(items, (QStringList{"Inserir Frase1", "-", "Inserir Conclusão2"}));
}

TEST_F(ReportEditorTest, EachClickGivesTheSelectionArialWithThePressedStyles) {
    NewExamWithReport(QStringLiteral("alfa beta gama"));
    SelectWord(0);
    Click(MainForm->ToolButton10); // bold pressed
    SelectWord(1);
    Click(MainForm->ToolButton14); // italic pressed, bold still pressed
    SelectWord(2);
    Click(MainForm->ToolButton10); // bold raised, italic still pressed
    const struct {
        int position;
        bool bold, italic;
    } words[] = {{0, true, false}, {5, true, true}, {10, false, true}};
    for (const auto& w : words) {
        const QTextCharFormat f = FormatAt(w.position);
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, w.bold) << w.position;
        EXPECT_EQ(f.fontItalic(), w.italic) << w.position;
        EXPECT_FALSE(f.fontUnderline());
        EXPECT_TRUE(IsStyledArial10(f)) << w.position;
    }
}

TEST_F(ReportEditorTest, AClickTurnsAnyFaceSizeAndColourIntoTheStyleFont) {
    NewExamWithReport(QStringLiteral("alfa beta"));
    SelectWord(1);
    // The selection is given another face, size, colour, underline and strike-out before the
    // click.
    TTextAttributes attributes = Editor()->SelAttributes();
    attributes.SetName(QStringLiteral("Courier New"));
    attributes.SetSize(18);
    attributes.SetColor(Qt::red);
    attributes.SetStyle(TFontStyles(fsUnderline) | fsStrikeOut);
    Click(MainForm->ToolButton14);
    // Position 6 is inside "beta"; the italic click has replaced every earlier attribute with the
    // style font, and italic is the only style left.
    const QTextCharFormat f = FormatAt(6);
    EXPECT_TRUE(IsStyledArial10(f));
    EXPECT_TRUE(f.fontItalic());
    EXPECT_FALSE(f.fontUnderline());
    EXPECT_FALSE(f.fontStrikeOut());
}

TEST_F(ReportEditorTest, WithNothingSelectedTheStyleGoesToWhatIsTypedNext) {
    NewExamWithReport(QStringLiteral("alfa "));
    // With no selection, the click styles the insertion point only.
    Click(MainForm->ToolButton12);
    QTest::keyClicks(Editor(), QStringLiteral("beta"));
    // Position 6 is inside the "beta" typed after the click, and position 1 is inside the earlier
    // "alfa".
    EXPECT_TRUE(FormatAt(6).fontUnderline());
    EXPECT_FALSE(FormatAt(1).fontUnderline());
}

TEST_F(ReportEditorTest, APostRaisesTheButtonsAndEmptiesTheStyle) {
    NewExamWithReport(QStringLiteral("alfa beta"));
    Click(MainForm->ToolButton10);
    Click(MainForm->ToolButton14);
    QTest::mouseClick(MainForm->DBNavigator2->Button(nbPost), Qt::LeftButton);
    ASSERT_EQ(DataModule1->TableEco->State(), TDataSetState::dsBrowse);
    for (QToolButton* b : {MainForm->ToolButton10, MainForm->ToolButton12, MainForm->ToolButton14})
        EXPECT_FALSE(b->isChecked());
    // Posting also clears the style set kept in the font dialog's font, not only the buttons.
    EXPECT_EQ(FontStyles(MainForm->FontDialog1->Font), TFontStyles());
    // The stored report is RTF and keeps what was typed.
    EXPECT_TRUE(richtext::IsRichText(DataModule1->TableEcoEco1->AsString()));
    EXPECT_EQ(richtext::PlainTextOf(DataModule1->TableEcoEco1->AsString()),
              QStringLiteral("alfa beta"));

    QTest::mouseClick(MainForm->DBNavigator2->Button(nbEdit), Qt::LeftButton);
    SelectWord(0);
    // Bold and italic were pressed before the post; after it, only underline applies.
    Click(MainForm->ToolButton12); // only underline now
    const QTextCharFormat f = FormatAt(0);
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_FALSE(f.fontItalic());
    EXPECT_LT(f.fontWeight(), QFont::Bold);
}

TEST_F(ReportEditorTest, InBrowseModeTypingAndPastingChangeNothing) {
    NewExamWithReport(QStringLiteral("alfa"));
    QTest::mouseClick(MainForm->DBNavigator2->Button(nbPost), Qt::LeftButton);
    const QString stored = DataModule1->TableEcoEco1->AsString();
    // Clipboard text is set first, so a paste would have something to add.
    QApplication::clipboard()->setText(QStringLiteral("frase colada"));
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton);
    QTest::keyClicks(Editor(), QStringLiteral("xyz"));
    QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
    // Both the shortcut and the direct call are tried, and neither may change the text.
    Editor()->PasteFromClipboard();
    EXPECT_EQ(Editor()->toPlainText(), QStringLiteral("alfa"));
    EXPECT_EQ(DataModule1->TableEco->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(DataModule1->TableEcoEco1->AsString(), stored);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("frase colada"));
    // Refused input shows no message box.
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(ReportEditorTest, APlainTemplateStaysPlainUntilChangedAndPosted) {
    // CRLF line ends as a template supplies them; the editor shows them as single line breaks.
    const QString plain = QStringLiteral("Situs solitus.\r\nConcordância normal.");
    QTest::keyClick(MainForm, Qt::Key_E, Qt::ControlModifier);
    DataModule1->TableEcoEco1->SetAsString(plain); // as the exam-type list copies a template
    EXPECT_EQ(Editor()->toPlainText(), QStringLiteral("Situs solitus.\nConcordância normal."));
    QTest::mouseClick(MainForm->DBNavigator2->Button(nbPost), Qt::LeftButton);
    // Posted unchanged, the report is stored exactly as given, still plain and with its CRLF ends.
    EXPECT_EQ(DataModule1->TableEcoEco1->AsString(), plain);

    QTest::mouseClick(MainForm->DBNavigator2->Button(nbEdit), Qt::LeftButton);
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton);
    QTest::keyClick(Editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Editor(), QStringLiteral(" Fim."));
    QTest::mouseClick(MainForm->DBNavigator2->Button(nbPost), Qt::LeftButton);
    const QString stored = DataModule1->TableEcoEco1->AsString();
    // Once edited and posted, the same report is stored as RTF.
    EXPECT_TRUE(richtext::IsRichText(stored));
    EXPECT_EQ(richtext::PlainTextOf(stored),
              QStringLiteral("Situs solitus.\nConcordância normal. Fim."));
}

TEST_F(ReportEditorTest, EscThrowsTheUnsavedReportAwayButCtrlZBringsItBack) {
    NewExamWithReport(QStringLiteral("alfa"));
    QTest::keyClick(Editor(), Qt::Key_Tab);
    QTest::keyClicks(Editor(), QStringLiteral("beta"));
    // Tab must insert a character, not move the focus out of the editor.
    ASSERT_TRUE(Editor()->hasFocus()) << "Tab is a character in the report";
    ASSERT_EQ(Editor()->Text(), QStringLiteral("alfa\tbeta"));
    InsertIntoReport(QStringLiteral(" Situs solitus.")); // as a picker inserts
    // The text includes what the picker call inserted, so undo must cover both typing and
    // insertion.
    const QString typed = Editor()->Text();

    QTest::keyClick(Editor(), Qt::Key_Escape);
    // Esc clears the text but leaves the exam in insert state.
    EXPECT_EQ(Editor()->Text(), QString());
    EXPECT_EQ(DataModule1->TableEco->State(), TDataSetState::dsInsert);
    QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Editor()->Text(), typed);
    QTest::keyClick(Editor(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Editor()->Text(), QString());
    // The last Ctrl+Z brings the text back again, so the post below stores what was typed.
    QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier);

    QTest::mouseClick(MainForm->DBNavigator2->Button(nbPost), Qt::LeftButton);
    ASSERT_EQ(DataModule1->TableEco->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(richtext::PlainTextOf(DataModule1->TableEcoEco1->AsString()), typed);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(ReportEditorTest, UndoingAStyleButtonKeepsTheSelection) {
    NewExamWithReport(QStringLiteral("Conclusao:"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    QTest::keyClicks(Editor(), QStringLiteral("coracao normal"));
    // The first line selected with the keys.
    QTest::keyClick(Editor(), Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home then Shift+End selects only the first line, before the line break.
    QTest::keyClick(Editor(), Qt::Key_End, Qt::ShiftModifier);
    ASSERT_EQ(Editor()->SelText(), QStringLiteral("Conclusao:"));
    Click(MainForm->ToolButton10);
    ASSERT_GE(FormatAt(0).fontWeight(), QFont::Bold);

    const struct {
        const char* name;
        Qt::Key key;
        bool bold;
    } steps[] = {{"Ctrl+Z", Qt::Key_Z, false}, {"Ctrl+Y", Qt::Key_Y, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(Editor(), step.key, Qt::ControlModifier);
        EXPECT_EQ(FormatAt(0).fontWeight() >= QFont::Bold, step.bold);
        // Undo and redo each leave the same ten characters selected from position 0.
        EXPECT_EQ(Editor()->SelStart(), 0);
        EXPECT_EQ(Editor()->SelText(), QStringLiteral("Conclusao:"));
    }
    // What is typed next replaces the selection, as before the click.
    QTest::keyClicks(Editor(), QStringLiteral("Resumo:"));
    // Typing replaced only the selected first line, keeping the second.
    EXPECT_EQ(Editor()->Text(), QStringLiteral("Resumo:\ncoracao normal"));
}

TEST_F(ReportEditorTest, TheReportPageGivesTheEditorTheFocus) {
    MainForm->DBEdit1->setFocus();
    // Waiting until the edit really holds the focus shows that the editor took it from there.
    ASSERT_TRUE(QTest::qWaitFor([] { return MainForm->DBEdit1->hasFocus(); }));
    // The signal is emitted directly, as a page switch emits it, so the test does not depend on
    // the tab bar's layout.
    Q_EMIT MainForm->PageControl2->currentChanged(0);
    EXPECT_TRUE(Editor()->hasFocus());
}

} // namespace

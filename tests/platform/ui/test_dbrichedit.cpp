/*
 * Tests TDBRichEdit, a memo bound to the types table's Relatorio field that shows RTF content
 * formatted, shows anything else as plain text and writes typed changes back as RTF on post. SetUp
 * stores kRtf in row 1 and kPlain in row 2 by SQL and opens the table without AutoEdit. It adds
 * the editor and a TDBEdit on the Tipo field, so a test can change the row elsewhere. The helpers
 * find a word and read its format, select it, or place the caret after it. The tests cover
 * display, what a post stores, read-only browse mode, paste, selection attributes, Escape with
 * undo, Tab focus, looks and binding.
 */
#include "DataControlsFixture.h"

#include "platform/richtext/RichText.h"
#include "platform/ui/Forms.h"

#include <QClipboard>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <utility>

namespace {

// Row 1 of the exam types holds RTF: "normal " plain, "negrito" bold, then a
// red, italic, underlined "vermelho", and a second paragraph "fim".
constexpr const char* kRtf =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red255\green0\blue0;})"
    R"(\f0\fs20 normal \b negrito\b0  \f1\fs28\cf1\i\ul vermelho\cf0\i0\ulnone\par fim})";
// Row 2 holds a plain template with Windows line ends.
constexpr const char* kPlain = "Conclus\xc3\xa3o:\r\n\tnormal";

class DBRichEditTest : public DataControlsTest {
protected:
    void SetUp() override {
        DataControlsTest::SetUp();
        // Neither text contains a single quote, so each sits in its SQL literal unchanged; both
        // updates go in one Exec call.
        Exec((QStringLiteral("UPDATE tipo SET Relatorio = '%1' WHERE Id = 1;"
                             "UPDATE tipo SET Relatorio = '%2' WHERE Id = 2;")
                  .arg(QString::fromUtf8(kRtf), QString::fromUtf8(kPlain)))
                 .toUtf8()
                 .constData());
        tipo->Open();
        tipoSource->AutoEdit = false; // as the exams' source
        editor = Add<TDBRichEdit>(QRect(10, 10, 400, 200));
        // Plain content shows in this font (checked as Arial, 13 pixels), and a post stores the 13
        // pixels as 10 points.
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(13);
        editor->setFont(font);
        editor->SetDataSource(tipoSource);
        editor->SetDataField(QStringLiteral("relatorio"));
        other = Add<TDBEdit>(QRect(10, 220, 200, 22));
        other->SetDataSource(tipoSource);
        other->SetDataField(QStringLiteral("Tipo"));
        // The clipboard starts with a known text, so any test can tell whether a copy or a cut
        // reached it.
        QGuiApplication::clipboard()->setText(QStringLiteral("na área"));
    }

    // Reads the field through SQL rather than the data set, so it shows exactly what a post wrote.
    QString Stored(int id) {
        return FileValue(QStringLiteral("SELECT Relatorio FROM tipo WHERE Id = %1")
                             .arg(id)
                             .toUtf8()
                             .constData());
    }

    // The font of a word's first character, as it shows.
    static QFont FontOf(const QTextDocument& document, const QString& word) {
        // QTextCursor::charFormat gives the format of the character before the cursor, hence the +
        // 1 to read the word's first character. Resolving against the document's default font
        // fills in the family and size that the character does not set itself.
        const QTextCursor found = document.find(word);
        EXPECT_FALSE(found.isNull()) << word.toStdString();
        QTextCursor at(const_cast<QTextDocument*>(&document));
        at.setPosition(found.selectionStart() + 1);
        return at.charFormat().font().resolve(document.defaultFont());
    }

    // Returns the format unresolved, so tests can see whether a property such as the foreground
    // brush is set at all; unlike FontOf, it does not check that the word was found.
    static QTextCharFormat FormatOf(const QTextDocument& document, const QString& word) {
        QTextCursor at(const_cast<QTextDocument*>(&document));
        at.setPosition(document.find(word).selectionStart() + 1);
        return at.charFormat();
    }

    // Selects the first occurrence of a word.
    void Select(const QString& word) {
        const QTextCursor found = editor->document()->find(word);
        ASSERT_FALSE(found.isNull()) << word.toStdString();
        // Selects forwards, with the anchor at the word's start.
        editor->SetSelStart(found.selectionStart());
        editor->SetSelLength(word.size());
    }

    // Puts the caret after the first occurrence of a word.
    void CaretAfter(const QString& word) {
        const QTextCursor found = editor->document()->find(word);
        ASSERT_FALSE(found.isNull()) << word.toStdString();
        editor->SetSelStart(found.selectionEnd());
    }

    TDBRichEdit* editor = nullptr;
    TDBEdit* other = nullptr;
};

// Row 1's RTF gives sizes in half points, so \fs28 shows as 14 points, and \cf1 picks the red of
// the colour table's second entry.
TEST_F(DBRichEditTest, ShowsRtfFormattedAndOtherContentAsPlainTextFollowingTheRow) {
    EXPECT_EQ(editor->Text(), QStringLiteral("normal negrito vermelho\nfim"));
    const QTextDocument& doc = *editor->document();
    EXPECT_FALSE(FontOf(doc, QStringLiteral("normal")).bold());
    EXPECT_TRUE(FontOf(doc, QStringLiteral("negrito")).bold());
    const QFont red = FontOf(doc, QStringLiteral("vermelho"));
    EXPECT_TRUE(red.italic() && red.underline() && !red.bold());
    EXPECT_EQ(red.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(red.pointSize(), 14);
    EXPECT_EQ(FormatOf(doc, QStringLiteral("vermelho")).foreground().color(), QColor(255, 0, 0));

    // Row 2 is not RTF, so each CR LF becomes one paragraph break, shown as "\n".
    tipo->Next();
    EXPECT_EQ(editor->Text(), QStringLiteral("Conclusão:\n\tnormal"))
        << "not RTF: plain text, a paragraph a line";
    const QFont plain = FontOf(doc, QStringLiteral("normal"));
    EXPECT_EQ(plain.family(), QStringLiteral("Arial")) << "in the control's font";
    EXPECT_EQ(plain.pixelSize(), 13);
    EXPECT_FALSE(plain.bold());
    // The template's tab stops where RTF's default stop is, as it prints and as it
    // shows once stored as RTF.
    QTextCursor word(editor->document());
    // The gap between the line's start and "normal" is the width of the tab before it, expected
    // within one pixel of kDefaultTabPixels.
    word.setPosition(doc.find(QStringLiteral("normal")).selectionStart());
    QTextCursor lineStart(word);
    lineStart.movePosition(QTextCursor::StartOfBlock);
    EXPECT_NEAR(editor->cursorRect(word).left() - editor->cursorRect(lineStart).left(),
                richtext::kDefaultTabPixels, 1);

    tipo->Next();
    EXPECT_EQ(editor->Text(), QStringLiteral("modelo fetal"));
    tipo->Edit();
    // A value set on the field by code shows at once; Cancel brings back the row's value, and
    // closing the table leaves the editor empty.
    tipoRelatorio->SetAsString(QStringLiteral("modelo copiado")); // a template copied in by code
    EXPECT_EQ(editor->Text(), QStringLiteral("modelo copiado"));
    tipo->Cancel();
    EXPECT_EQ(editor->Text(), QStringLiteral("modelo fetal"));
    tipo->Close();
    EXPECT_EQ(editor->Text(), QString()) << "no current row: empty";
}

// For both rows the caret is moved, then another field is changed and posted. Since the editor's
// text never changed, Modified stays false and neither the RTF nor the plain template is
// rewritten.
TEST_F(DBRichEditTest, ContentNotChangedInTheEditorIsNeverRewritten) {
    const QString rtf = Stored(1), plain = Stored(2);
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        tipo->Locate(QStringLiteral("Id"), id, 0);
        tipo->Edit();
        Focus(editor);
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier); // moving is no change
        Focus(other);
        QTest::keyClicks(other, "x");
        tipo->Post();
        EXPECT_FALSE(editor->Modified());
    }
    EXPECT_EQ(Stored(1), rtf);
    EXPECT_EQ(Stored(2), plain);
}

TEST_F(DBRichEditTest, TypedChangesAreWrittenAsRtfOnPost) {
    tipo->Next(); // the plain template
    tipo->Edit();
    Focus(editor);
    CaretAfter(QStringLiteral("normal"));
    QTest::keyClicks(editor, " e forte");
    // Return starts a new paragraph and Tab inserts a tab character, because tabChangesFocus is
    // not set here.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClicks(editor, "fim");
    EXPECT_TRUE(editor->hasFocus()) << "Tab is a character";
    Select(QStringLiteral("forte"));
    // SetStyle sets the whole style of the selection, so "forte" becomes bold and underlined and
    // not italic.
    editor->SelAttributes().SetStyle(fsBold | fsUnderline);
    EXPECT_TRUE(editor->Modified());
    const QString shown = editor->Text();
    EXPECT_EQ(shown, QStringLiteral("Conclusão:\n\tnormal e forte\n\tfim"));

    tipo->Post();
    const QString stored = Stored(2);
    // A changed plain template is stored as RTF with the default tab stop of 720 twips written
    // out; read back, it gives the same plain text and fonts.
    EXPECT_TRUE(richtext::IsRichText(stored)) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("\\deftab720"))) << stored.toStdString();
    QTextDocument back;
    richtext::ReadInto(&back, stored);
    EXPECT_EQ(richtext::PlainText(back), shown);
    const QFont strong = FontOf(back, QStringLiteral("forte"));
    EXPECT_TRUE(strong.bold() && strong.underline() && !strong.italic());
    EXPECT_FALSE(FontOf(back, QStringLiteral("normal")).bold());
    EXPECT_EQ(FontOf(back, QStringLiteral("normal")).family(), QStringLiteral("Arial"));
    // 13 pixels at 96 dpi is 13 × 72 / 96 = 9.75 points, stored as 10.
    EXPECT_EQ(FontOf(back, QStringLiteral("normal")).pointSize(), 10) << "13 pixels at 96 dpi";

    // After the post the editor shows the stored row again, still formatted, with Modified
    // cleared.
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(editor->Text(), shown);
    EXPECT_TRUE(FontOf(*editor->document(), QStringLiteral("forte")).bold());
}

// Every attempt starts with "negrito" selected and focus in the editor. In browse mode with
// AutoEdit off, nothing that types, deletes, pastes or cuts changes anything. Text, Modified,
// focus, data set state and clipboard all stay as they were, so a cut does not even copy.
TEST_F(DBRichEditTest, InBrowseModeNothingChangesTheTextButSelectingAndCopyingWork) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString before = editor->Text();
    const struct {
        const char* name;
        std::function<void()> act;
    } attempts[] = {
        {"letters", [&] { QTest::keyClicks(editor, "abc"); }},
        {"Backspace", [&] { QTest::keyClick(editor, Qt::Key_Backspace); }},
        {"Delete", [&] { QTest::keyClick(editor, Qt::Key_Delete); }},
        {"Enter", [&] { QTest::keyClick(editor, Qt::Key_Return); }},
        {"Tab", [&] { QTest::keyClick(editor, Qt::Key_Tab); }},
        {"Ctrl+V", [&] { QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [&] { QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"Ctrl+X", [&] { QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier); }},
        {"paste", [&] { editor->PasteFromClipboard(); }},
        {"cut", [&] { editor->CutToClipboard(); }},
    };
    Focus(editor);
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.name);
        Select(QStringLiteral("negrito"));
        a.act();
        EXPECT_EQ(editor->Text(), before);
        EXPECT_FALSE(editor->Modified());
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(tipo->State(), TDataSetState::dsBrowse);
        EXPECT_EQ(clipboard->text(), QStringLiteral("na área"));
    }
    // Posting in browse mode writes nothing, so the stored RTF is still exactly kRtf.
    tipo->Post();
    EXPECT_EQ(Stored(1), QString::fromUtf8(kRtf));

    // The caret moves and selects with the keys; the selection copies.
    editor->SetSelStart(0);
    // Ctrl+Shift+Right selects one word with its trailing space.
    QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(editor->SelText(), QStringLiteral("normal "));
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("normal "));
}

// Each case first cancels, so the change itself must start the edit; "normal" is selected, then
// replaced, removed, pasted over or cut. The paste case comes before the cut, so it pastes the
// clipboard text from SetUp, and the final cut leaves "normal" on the clipboard.
TEST_F(DBRichEditTest, WithAutoEditAChangeStartsTheEdit) {
    const struct {
        const char* name;
        std::function<void()> act;
        const char* text;
    } changes[] = {
        {"a letter", [&] { QTest::keyClicks(editor, "X"); }, "X negrito vermelho\nfim"},
        {"Tab", [&] { QTest::keyClick(editor, Qt::Key_Tab); }, "\t negrito vermelho\nfim"},
        {"Backspace", [&] { QTest::keyClick(editor, Qt::Key_Backspace); },
         " negrito vermelho\nfim"},
        {"paste", [&] { editor->PasteFromClipboard(); }, "na área negrito vermelho\nfim"},
        {"cut", [&] { editor->CutToClipboard(); }, " negrito vermelho\nfim"},
    };
    tipoSource->AutoEdit = true;
    Focus(editor);
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        tipo->Cancel();
        ASSERT_EQ(tipo->State(), TDataSetState::dsBrowse);
        Select(QStringLiteral("normal"));
        c.act();
        EXPECT_EQ(tipo->State(), TDataSetState::dsEdit);
        EXPECT_EQ(editor->Text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(editor->Modified());
        EXPECT_TRUE(editor->hasFocus());
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("normal"))
        << "the cut took the selection";
}

TEST_F(DBRichEditTest, PasteInEditModeReplacesTheSelectionWithPlainText) {
    // The clipboard holds both HTML and plain text, and the paste uses only the plain "forte".
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>FORTE</b>"));
    rich->setText(QStringLiteral("forte"));
    QGuiApplication::clipboard()->setMimeData(rich);

    tipo->Edit();
    Select(QStringLiteral("negrito")); // bold: the pasted text takes the caret's format
    editor->PasteFromClipboard();
    editor->PasteFromClipboard(); // the second lands right after the first
    EXPECT_EQ(editor->Text(), QStringLiteral("normal forteforte vermelho\nfim"));
    EXPECT_TRUE(FontOf(*editor->document(), QStringLiteral("forte")).bold());

    // The keys paste the same way; line ends become paragraphs.
    QGuiApplication::clipboard()->setText(QStringLiteral("um\r\ndois"));
    Select(QStringLiteral("vermelho"));
    Focus(editor);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->Text(), QStringLiteral("normal forteforte um\ndois\nfim"));
    EXPECT_FALSE(FontOf(*editor->document(), QStringLiteral("dois")).bold());
    EXPECT_EQ(FontOf(*editor->document(), QStringLiteral("dois")).family(),
              QStringLiteral("Courier New"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("um\r\ndois"));

    tipo->Post();
    EXPECT_EQ(richtext::PlainTextOf(Stored(1)), QStringLiteral("normal forteforte um\ndois\nfim"));
}

// "vermelho" reads back as the RTF set it: red, Courier New, italic and underlined, at 14 points.
// At 96 dpi that is 14 × 96 / 72 ≈ 18.7, given as a height of 19 pixels.
TEST_F(DBRichEditTest, SelectionAttributesReadAndApply) {
    tipo->Edit();
    Select(QStringLiteral("vermelho"));
    TTextAttributes attributes = editor->SelAttributes();
    EXPECT_EQ(attributes.Color(), QColor(255, 0, 0));
    EXPECT_EQ(attributes.Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(attributes.Style(), TFontStyles(fsItalic | fsUnderline));
    EXPECT_EQ(attributes.Size(), 14);
    EXPECT_EQ(attributes.Height(), 19);
    EXPECT_EQ(attributes.Charset(), DEFAULT_CHARSET);

    // As the style buttons do: the whole font, the automatic colour.
    QFont style(QStringLiteral("Arial"));
    style.setPixelSize(13);
    style.setBold(true);
    // An invalid QColor asks for the automatic colour, so the selection loses its foreground brush
    // instead of taking a colour. The font replaces every style, so italic and underline go and
    // bold comes, and 13 pixels again read as 10 points.
    attributes.Assign(style, QColor(), ANSI_CHARSET);
    const QTextDocument& doc = *editor->document();
    const QFont word = FontOf(doc, QStringLiteral("vermelho"));
    EXPECT_EQ(word.family(), QStringLiteral("Arial"));
    EXPECT_EQ(word.pointSize(), 10);
    EXPECT_TRUE(word.bold() && !word.italic() && !word.underline() && !word.strikeOut());
    EXPECT_FALSE(
        FormatOf(doc, QStringLiteral("vermelho")).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(attributes.Color(), QColor());
    EXPECT_EQ(attributes.Charset(), ANSI_CHARSET);
    EXPECT_EQ(attributes.Style(), TFontStyles(fsBold));
    EXPECT_FALSE(FontOf(doc, QStringLiteral("fim")).bold()) << "outside the selection";

    // One property at a time.
    Select(QStringLiteral("normal"));
    // The setters run in order on the same selection, each checked on its own. A size of 18 points
    // gives a height of 18 × 96 / 72 = 24 pixels, and a height of 16 pixels gives a size of 16 ×
    // 72 / 96 = 12 points.
    const struct {
        const char* name;
        std::function<void()> set;
        std::function<bool()> holds;
    } setters[] = {
        {"colour", [&] { attributes.SetColor(Qt::blue); },
         [&] { return attributes.Color() == QColor(Qt::blue); }},
        {"name", [&] { attributes.SetName(QStringLiteral("Times New Roman")); },
         [&] { return attributes.Name() == QStringLiteral("Times New Roman"); }},
        {"style", [&] { attributes.SetStyle(fsItalic | fsStrikeOut); },
         [&] { return attributes.Style() == TFontStyles(fsItalic | fsStrikeOut); }},
        {"size", [&] { attributes.SetSize(18); },
         [&] { return attributes.Size() == 18 && attributes.Height() == 24; }},
        {"height", [&] { attributes.SetHeight(16); },
         [&] { return attributes.Size() == 12 && attributes.Height() == 16; }},
    };
    for (const auto& s : setters) {
        SCOPED_TRACE(s.name);
        s.set();
        EXPECT_TRUE(s.holds());
    }
    EXPECT_EQ(FontOf(doc, QStringLiteral("normal")).family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(FormatOf(doc, QStringLiteral("normal")).foreground().color(), QColor(Qt::blue));
}

TEST(FontStylesTest, AFontHasExactlyTheStylesSetOnIt) {
    // The 16 values of bits cover every combination of the four style flags, and each must come
    // back unchanged through SetFontStyles and FontStyles.
    for (int bits = 0; bits < 16; ++bits) {
        SCOPED_TRACE(bits);
        const TFontStyles styles = TFontStyles::fromInt(bits);
        QFont font(QStringLiteral("Arial"));
        font.setBold(true); // every member is set or cleared, whatever it was
        font.setStrikeOut(true);
        SetFontStyles(font, styles);
        EXPECT_EQ(font.bold(), styles.testFlag(fsBold));
        EXPECT_EQ(font.italic(), styles.testFlag(fsItalic));
        EXPECT_EQ(font.underline(), styles.testFlag(fsUnderline));
        EXPECT_EQ(font.strikeOut(), styles.testFlag(fsStrikeOut));
        EXPECT_EQ(FontStyles(font), styles);
    }
}

// With only a caret, SetStyle changes no text but sets the format of what is typed next; "fim",
// before the caret, keeps its format.
TEST_F(DBRichEditTest, WithNothingSelectedTheTextTypedNextTakesTheAttributes) {
    tipo->Edit();
    Focus(editor);
    CaretAfter(QStringLiteral("fim"));
    editor->SelAttributes().SetStyle(fsBold | fsItalic);
    EXPECT_EQ(editor->Text(), QStringLiteral("normal negrito vermelho\nfim"));
    QTest::keyClicks(editor, "ZZ");
    const QFont typed = FontOf(*editor->document(), QStringLiteral("ZZ"));
    EXPECT_TRUE(typed.bold() && typed.italic());
    EXPECT_FALSE(FontOf(*editor->document(), QStringLiteral("fim")).bold());
}

// In browse mode an attribute change shows but does not set Modified. A following edit and post
// leave the stored RTF untouched and show the row as stored again.
TEST_F(DBRichEditTest, AttributesChangedInBrowseModeAreNeverStored) {
    Select(QStringLiteral("normal"));
    editor->SelAttributes().SetStyle(fsStrikeOut);
    EXPECT_TRUE(FontOf(*editor->document(), QStringLiteral("normal")).strikeOut());
    EXPECT_FALSE(editor->Modified());
    tipo->Edit();
    tipo->Post();
    EXPECT_EQ(Stored(1), QString::fromUtf8(kRtf));
    EXPECT_FALSE(FontOf(*editor->document(), QStringLiteral("normal")).strikeOut())
        << "the row shows as stored again";
}

// Escape during an edit gives the editor back the field's text, and Cancel does the same through
// the data set; neither leaves Modified set or writes anything.
TEST_F(DBRichEditTest, EscapeAndCancelDropTheChange) {
    tipo->Edit();
    Focus(editor);
    QTest::keyClicks(editor, "abc");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(editor->Text(), QStringLiteral("normal negrito vermelho\nfim"));
    EXPECT_FALSE(editor->Modified());
    QTest::keyClicks(editor, "abc");
    tipo->Cancel();
    EXPECT_EQ(editor->Text(), QStringLiteral("normal negrito vermelho\nfim"));
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(Stored(1), QString::fromUtf8(kRtf));
}

TEST_F(DBRichEditTest, EscapeCanBeUndoneAndRedone) {
    // The document's RTF before any change, to compare formatting once Escape has restored it.
    const QString shownRtf = richtext::WriteString(*editor->document());
    tipo->Edit();
    Focus(editor);
    Select(QStringLiteral("negrito"));
    QTest::keyClicks(editor, "forte");
    QTest::keyClick(editor, Qt::Key_Return);
    const QString typed = editor->Text();
    const QString typedRtf = richtext::WriteString(*editor->document());
    const int caret = editor->SelStart();
    ASSERT_EQ(typed, QStringLiteral("normal forte\n vermelho\nfim"));

    // Escape restores the stored text and formatting and clears Modified, yet it can still be
    // undone.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(editor->Text(), QStringLiteral("normal negrito vermelho\nfim"));
    EXPECT_EQ(richtext::WriteString(*editor->document()), shownRtf) << "formatting as stored";
    EXPECT_FALSE(editor->Modified());

    // Undo brings back the typed text, its formatting and the caret. Redo applies the Escape
    // again, and since that matches the stored text, Modified is false again.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->Text(), typed);
    EXPECT_EQ(richtext::WriteString(*editor->document()), typedRtf);
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->SelStart(), caret) << "the caret where it was";

    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->Text(), QStringLiteral("normal negrito vermelho\nfim"));
    EXPECT_EQ(richtext::WriteString(*editor->document()), shownRtf);
    EXPECT_FALSE(editor->Modified()) << "back at the stored text";

    // The first Ctrl+Z undoes the Escape and the second undoes the Return, leaving "forte" in
    // place of "negrito".
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier); // and on into the typing
    EXPECT_EQ(editor->Text(), QStringLiteral("normal forte vermelho\nfim"));
    tipo->Post();
    EXPECT_EQ(richtext::PlainTextOf(Stored(1)), QStringLiteral("normal forte vermelho\nfim"));
}

// The plain template is typed on, escaped, undone and redone, ending where it started. So Modified
// is false, and the post leaves the stored plain text as it was instead of writing RTF.
TEST_F(DBRichEditTest, TextRedoneBackToTheStoredPlainTemplateIsNoChange) {
    const QString plain = Stored(2);
    tipo->Next();
    tipo->Edit();
    Focus(editor);
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(editor->Modified());
    tipo->Post();
    EXPECT_EQ(Stored(2), plain) << "not rewritten as RTF";
}

TEST_F(DBRichEditTest, UndoingAnAttributeChangeGivesBackTheSelection) {
    tipo->Edit();
    Focus(editor);
    // Selected backwards, from the end of "vermelho" to the start of "negrito".
    CaretAfter(QStringLiteral("vermelho"));
    // Two Ctrl+Shift+Left word moves from after "vermelho" select back to the start of "negrito",
    // with the anchor at the end and the position at the start.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_EQ(editor->SelText(), QStringLiteral("negrito vermelho"));
    const QTextCursor before = editor->textCursor();
    // SetStyle replaces the whole style, so "negrito" loses its bold while struck; undo brings the
    // bold back, which is why bold is expected to be the opposite of struck.
    editor->SelAttributes().SetStyle(fsStrikeOut);
    ASSERT_TRUE(FontOf(*editor->document(), QStringLiteral("negrito")).strikeOut());

    for (const auto& [key, struck] : {std::pair{Qt::Key_Z, false}, std::pair{Qt::Key_Y, true}}) {
        SCOPED_TRACE(struck ? "redo" : "undo");
        QTest::keyClick(editor, key, Qt::ControlModifier);
        EXPECT_EQ(FontOf(*editor->document(), QStringLiteral("negrito")).strikeOut(), struck);
        EXPECT_EQ(FontOf(*editor->document(), QStringLiteral("negrito")).bold(), !struck);
        // Undo and redo must restore the backward selection, both anchor and position, not merely
        // select the same text.
        EXPECT_EQ(editor->textCursor().anchor(), before.anchor());
        EXPECT_EQ(editor->textCursor().position(), before.position());
    }
    // The same through the undo command that the standard pop-up menu calls.
    editor->SetSelStart(0);
    editor->undo();
    EXPECT_FALSE(FontOf(*editor->document(), QStringLiteral("negrito")).strikeOut());
    // The anchor is polled with qWaitFor, so the selection may come back only after undo() has
    // returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->textCursor().anchor() == before.anchor(); }));
    EXPECT_EQ(editor->textCursor().position(), before.position());
}

// With tabChangesFocus set, Tab and Ctrl+Tab move focus to the next control in the tab order, and
// Shift+Tab and Ctrl+Shift+Tab move it to the previous one. Even with AutoEdit on, none of them
// types a tab or starts an edit.
TEST_F(DBRichEditTest, WhereTabChangesFocusTabAndCtrlTabMoveOnAndStartNoEdit) {
    tipoSource->AutoEdit = true; // where a key that types would start an edit
    editor->setTabChangesFocus(true);
    auto* previous = Add<TDBEdit>(QRect(220, 220, 100, 22));
    QWidget::setTabOrder(previous, editor);
    QWidget::setTabOrder(editor, other);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* lands;
    } keys[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, other},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, other},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, previous},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, previous},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        Focus(editor);
        QTest::keyClick(editor, k.key, k.modifiers);
        EXPECT_TRUE(k.lands->hasFocus());
        EXPECT_EQ(editor->Text(), QStringLiteral("normal negrito vermelho\nfim"));
        EXPECT_EQ(tipo->State(), TDataSetState::dsBrowse);
    }
}

TEST_F(DBRichEditTest, LooksAndBindsAsALayoutControl) {
    // The editor wraps at its width and always shows a vertical scroll bar but never a horizontal
    // one.
    EXPECT_EQ(editor->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // SetColor paints the viewport's Base colour, the background behind the text.
    editor->SetColor(QColor(255, 255, 189));
    EXPECT_EQ(editor->Color(), QColor(255, 255, 189));
    EXPECT_EQ(editor->viewport()->palette().color(QPalette::Base), QColor(255, 255, 189));

    auto module = std::make_unique<QObject>();
    module->setObjectName(QStringLiteral("DataModule1"));
    TForm form(nullptr, QStringLiteral("MainForm"));
    auto* bound = new TDBRichEdit(&form);
    // The data source is named as module and component; BindDataControls finds no such module yet,
    // so DataSource stays null.
    bound->setProperty("dataSource", QStringLiteral("DataModule1.DataSourceTipo"));
    bound->setProperty("dataField", QStringLiteral("RELATORIO"));
    BindDataControls(&form);
    EXPECT_EQ(bound->DataSource(), nullptr);
    auto* source = new TDataSource(module.get(), QStringLiteral("DataSourceTipo"));
    source->SetDataSet(tipo);
    // Registering the module completes the binding without another BindDataControls call, and the
    // field named in capitals shows row 1's text.
    ComponentRegistry::instance().Register(module.get());
    EXPECT_EQ(bound->DataSource(), source);
    EXPECT_EQ(bound->Text(), QStringLiteral("normal negrito vermelho\nfim"));
}

} // namespace

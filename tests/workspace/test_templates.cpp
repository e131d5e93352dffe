/*
 * Drives the exam-types templates tab of the main window through simulated mouse and keyboard
 * input, and checks the widgets, the bound table and the rows written to the database. Each test
 * starts from the fixture's window with the templates tab chosen by a real click on its tab, so
 * page switching takes the same path a user takes. Helpers read the current row through the data
 * module's fields, while Stored runs SQL so a test can compare what the screen shows with what was
 * actually posted. Several tests then switch to the exam tab to check that adding or deleting
 * types reaches its lookup combo box.
 */
#include "WorkspaceFixture.h"

#include "database/DM.h"
#include "platform/ui/Hints.h"
#include "workspace/Main.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>

namespace {

// Palette colours are compared with exact RGB equality, so a slightly different shade fails the
// checks.
const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);

// The templates page, shown by a click on its tab.
class TemplatesPageTest : public MainWindowTest {
protected:
    // The base SetUp runs first because it is what makes MainForm and DataModule1 usable before
    // the tab is clicked.
    void SetUp() override {
        MainWindowTest::SetUp();
        ShowPage(MainForm->TabSheet2);
    }

    // Clicks the centre of the tab whose index matches the page, then asserts that the page came
    // up; a fatal assertion in this helper returns only from the helper, not from the calling
    // test.
    static void ShowPage(QWidget* page) {
        QTabBar* tabs = MainForm->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(MainForm->PageControl1->indexOf(page)).center());
        ASSERT_EQ(MainForm->PageControl1->currentWidget(), page);
    }
    static TTable* Types() { return DataModule1->TableTipoEx; }
    static TDBNavigator* Navigator() { return MainForm->DBNavigator3; }
    // The Id is read as a string so it can go straight into SQL through arg and be compared with
    // query results.
    static QString CurrentId() { return DataModule1->TableTipoExId->AsString(); }

    // Types at the end of the template.
    static void AppendToTemplate(const QString& text) {
        // The click gives the memo focus and Ctrl+End moves the caret to the end of the document
        // wherever the click landed, so text is always appended; with an empty string the call
        // only focuses and places the caret.
        QTest::mouseClick(MainForm->DBMemo1->viewport(), Qt::LeftButton);
        QTest::keyClick(MainForm->DBMemo1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(MainForm->DBMemo1, text);
    }
    // Reads the database rather than the field, so an unposted edit does not show; the id is
    // spliced into the SQL unquoted, so it must be numeric.
    QString StoredTemplate(const QString& id) const {
        return Stored(QStringLiteral("select Relatorio from tipoexame where Id = %1").arg(id))
            .toString();
    }
    int StoredTypes() const {
        return Stored(QStringLiteral("select count(*) from tipoexame")).toInt();
    }
};

TEST_F(TemplatesPageTest, ControlsAtTheirPlacesBoundToTheExamTypes) {
    QWidget* page = MainForm->TabSheet2;
    const struct {
        QWidget* control;
        QSize size;
    } sizes[] = {
        {MainForm->DBEdit9, QSize(324, 21)},      {MainForm->DBMemo1, QSize(617, 329)},
        {MainForm->Bevel1, QSize(242, 58)},       {MainForm->Label2, QSize(238, 14)},
        {MainForm->DBNavigator3, QSize(240, 39)},
    };
    // SCOPED_TRACE puts the object name on any failure in this pass; the contains check requires
    // the whole control to lie inside the page.
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.control->objectName().toStdString());
        EXPECT_EQ(s.control->parentWidget(), page);
        EXPECT_EQ(s.control->size(), s.size);
        EXPECT_TRUE(page->rect().contains(s.control->geometry()));
    }
    // Left column top to bottom; the box at the top right, below the grey note.
    const auto below = [](QWidget* upper, QWidget* lower) {
        // QRect::bottom is top + height - 1, so touching widgets pass and overlapping ones fail;
        // an upper widget at y 10 with height 14 has bottom 23, so a lower one at top 24 passes.
        return upper->geometry().bottom() < lower->geometry().top();
    };
    EXPECT_TRUE(below(MainForm->Label3, MainForm->DBEdit9));
    EXPECT_TRUE(below(MainForm->DBEdit9, MainForm->Label4));
    EXPECT_TRUE(below(MainForm->Label4, MainForm->DBMemo1));
    EXPECT_TRUE(below(MainForm->Label1, MainForm->Bevel1));
    EXPECT_TRUE(below(MainForm->Bevel1, MainForm->DBMemo1));
    EXPECT_TRUE(MainForm->Bevel1->geometry().contains(MainForm->Label2->geometry()));
    EXPECT_TRUE(MainForm->Bevel1->geometry().contains(MainForm->DBNavigator3->geometry()));
    EXPECT_GT(MainForm->Bevel1->x(), MainForm->DBEdit9->geometry().right());
    EXPECT_EQ(MainForm->Label1->geometry().right(), MainForm->Bevel1->geometry().right());
    // The note must be at least as wide as its size hint, so its text is not cut off.
    EXPECT_GE(MainForm->Label1->width(), MainForm->Label1->sizeHint().width());

    EXPECT_EQ(MainForm->Label1->text(),
              QStringLiteral("Modelos de relatório padrão. Pode criar, alterar, remover os tipos "
                             "de relatório padrão. "));
    EXPECT_EQ(MainForm->Label1->palette().color(QPalette::WindowText), kGrey);
    EXPECT_EQ(MainForm->Label3->text(), QStringLiteral("Modelo para Tipo de Exame:"));
    EXPECT_EQ(MainForm->Label4->text(), QStringLiteral("Relatório"));
    for (QLabel* label : {MainForm->Label3, MainForm->Label4})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), kBlack);
    QLabel* title = MainForm->Label2;
    EXPECT_EQ(title->text(), QStringLiteral("modelos de relatório"));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->palette().color(QPalette::Window), kSilver);
    EXPECT_TRUE(title->autoFillBackground());
    EXPECT_EQ(title->alignment(), Qt::AlignCenter);
    EXPECT_EQ(title->cursor().shape(), Qt::PointingHandCursor);
    // The explicit initializer_list is needed because a label and an edit are different pointer
    // types, and a plain braced list could not deduce one element type.
    for (QWidget* control : std::initializer_list<QWidget*>{MainForm->Label1, MainForm->DBEdit9})
        EXPECT_EQ(control->font().family(), QStringLiteral("MS Sans Serif"));

    EXPECT_EQ(MainForm->DBEdit9->Field(), DataModule1->TableTipoExTipo);
    EXPECT_EQ(MainForm->DBEdit9->CharCase(), TEditCharCase::ecNormal);
    EXPECT_EQ(MainForm->DBEdit9->maxLength(), 255);
    EXPECT_EQ(MainForm->DBMemo1->Field(), DataModule1->TableTipoExRelatorio);
    EXPECT_EQ(MainForm->DBMemo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(MainForm->DBMemo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(MainForm->DBMemo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // AutoEdit lets typing in a bound control switch the table into edit state by itself; the
    // later tests rely on that.
    EXPECT_TRUE(DataModule1->DataSourceTipoEx->AutoEdit);
    EXPECT_EQ(MainForm->DBEdit9->text(), DataModule1->TableTipoExTipo->AsString());
    EXPECT_EQ(MainForm->DBMemo1->Text(), DataModule1->TableTipoExRelatorio->AsString());
}

TEST_F(TemplatesPageTest, NavigatorButtonsHintsAndTabOrder) {
    TDBNavigator* navigator = Navigator();
    EXPECT_EQ(navigator->DataSource(), DataModule1->DataSourceTipoEx);
    EXPECT_TRUE(navigator->Flat());
    EXPECT_EQ(navigator->VisibleButtons(),
              TNavButtonSet({nbPrior, nbNext, nbInsert, nbDelete, nbPost, nbCancel}));
    // One hint for each navigator button in enum order, hidden buttons included, so the index b
    // maps straight to TNavigateBtn(b).
    const char* const hints[kNavigateButtonCount] = {
        "Primeiro Exame", "Exame Anterior", "Próximo Exame", "Último Exame",   "Novo Exame",
        "Apagar Exame",   "Editar Exame",   "Gravar Exame",  "Cancelar Exame", "Actualizar Exame"};
    for (int b = 0; b < kNavigateButtonCount; ++b)
        EXPECT_EQ(navigator->HintOf(TNavigateBtn(b)), QString::fromUtf8(hints[b])) << b;
    // Left to right, Post and Cancel greyed while nothing is being edited.
    int left = -1;
    // Each visible button must sit strictly to the right of the one before it, which fixes their
    // left-to-right order.
    for (TNavigateBtn b : {nbPrior, nbNext, nbInsert, nbDelete, nbPost, nbCancel}) {
        EXPECT_GT(navigator->Button(b)->x(), left) << b;
        left = navigator->Button(b)->x();
    }
    EXPECT_FALSE(navigator->Button(nbPost)->isEnabled());
    EXPECT_FALSE(navigator->Button(nbCancel)->isEnabled());

    // The hint under the pointer shows as a tooltip and in the status line.
    QTest::mouseMove(navigator->Button(nbNext));
    EXPECT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("Próximo Exame"));
    EXPECT_EQ(HintOf(navigator->Button(nbNext)), QStringLiteral("Próximo Exame"));
    EXPECT_TRUE(ShowsHint(navigator->Button(nbNext)));
    QTest::mouseMove(MainForm->Label2);
    EXPECT_EQ(MainForm->StatusPanel0->text(), QString());

    // The name, then the template; Tab in the template is a character.
    MainForm->DBEdit9->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(MainForm->DBEdit9, Qt::Key_Tab);
    // The focus widget's name is streamed so that a wrong focus target shows up in the failure
    // message.
    ASSERT_EQ(QApplication::focusWidget(), MainForm->DBMemo1)
        << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClick(MainForm->DBMemo1, Qt::Key_End, Qt::ControlModifier);
    // After the caret is moved to the end, Tab inserts a tab character and keeps focus in the
    // memo; that keystroke also starts the edit, which enables Post and Cancel.
    QTest::keyClick(MainForm->DBMemo1, Qt::Key_Tab);
    EXPECT_TRUE(MainForm->DBMemo1->hasFocus());
    EXPECT_TRUE(MainForm->DBMemo1->Text().endsWith(QLatin1Char('\t')));
    EXPECT_EQ(Types()->State(), TDataSetState::dsEdit);
    EXPECT_TRUE(navigator->Button(nbPost)->isEnabled());
    EXPECT_TRUE(navigator->Button(nbCancel)->isEnabled());
    // A click on the title bar does nothing.
    QTest::mouseClick(MainForm->Label2, Qt::LeftButton);
    EXPECT_EQ(Types()->State(), TDataSetState::dsEdit);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(TemplatesPageTest, NextStoresTheTypedTemplateAndCancelBringsTheStoredOneBack) {
    // The test needs a first row whose stored template is non-empty, so that the appended text can
    // be told apart from it.
    Types()->First();
    const QString id = CurrentId();
    const QString stored = StoredTemplate(id);
    ASSERT_FALSE(stored.isEmpty());

    // Typing starts the edit by itself; Next stores it before moving.
    AppendToTemplate(QString());
    QTest::keyClick(MainForm->DBMemo1, Qt::Key_Return);
    QTest::keyClicks(MainForm->DBMemo1, QStringLiteral("Nota: rever em 6 meses."));
    EXPECT_EQ(Types()->State(), TDataSetState::dsEdit);
    // Before Next is pressed the database still holds the old text, because nothing has been
    // posted yet.
    EXPECT_EQ(StoredTemplate(id), stored);
    // Next must post the pending edit silently, leave browse state and land on a different row.
    Press(Navigator(), nbNext);
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(Types()->State(), TDataSetState::dsBrowse);
    EXPECT_NE(CurrentId(), id);
    const QString changed = stored + QStringLiteral("\nNota: rever em 6 meses.");
    EXPECT_EQ(StoredTemplate(id), changed);

    // Back on it: typed text then Cancel shows the stored text again.
    Press(Navigator(), nbPrior);
    // Prior goes back one row after the single Next, so it must reach the edited type again.
    ASSERT_EQ(CurrentId(), id);
    EXPECT_EQ(MainForm->DBMemo1->Text(), changed);
    AppendToTemplate(QStringLiteral(" a apagar"));
    // Cancel drops the typed " a apagar" both on screen and in the database.
    Press(Navigator(), nbCancel);
    EXPECT_EQ(Types()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(MainForm->DBMemo1->Text(), changed);
    EXPECT_EQ(StoredTemplate(id), changed);

    // An edit with no change is dropped on the move, and stores nothing.
    QTest::mouseClick(MainForm->DBEdit9, Qt::LeftButton);
    // Typing x and then deleting it starts an edit whose value matches the stored name; moving on
    // must leave the table in browse state with the name unchanged.
    QTest::keyClick(MainForm->DBEdit9, Qt::Key_End);
    QTest::keyClicks(MainForm->DBEdit9, QStringLiteral("x"));
    QTest::keyClick(MainForm->DBEdit9, Qt::Key_Backspace);
    const QString name =
        Stored(QStringLiteral("select Tipo from tipoexame where Id = %1").arg(id)).toString();
    Press(Navigator(), nbNext);
    EXPECT_EQ(Types()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Stored(QStringLiteral("select Tipo from tipoexame where Id = %1").arg(id)).toString(),
              name);
}

TEST_F(TemplatesPageTest, ATypeWithAnEmptyNameIsStoredAndListedEmptyOnTheExamPage) {
    // The count is taken before the insert so that one new row can be checked for.
    const int types = StoredTypes();
    Press(Navigator(), nbInsert);
    EXPECT_EQ(Types()->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(MainForm->DBEdit9->text().isEmpty());
    EXPECT_TRUE(MainForm->DBMemo1->Text().isEmpty());
    AppendToTemplate(QStringLiteral("Sem nome."));
    Press(Navigator(), nbPost);
    ASSERT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(StoredTypes(), types + 1);
    const QString id = CurrentId();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(StoredTemplate(id), QStringLiteral("Sem nome."));
    // coalesce maps NULL to an empty string, so the check passes whether the empty name was stored
    // as NULL or as ''.
    EXPECT_TRUE(
        Stored(QStringLiteral("select coalesce(Tipo, '') from tipoexame where Id = %1").arg(id))
            .toString()
            .isEmpty());

    // On the exam tab the lookup list must hold every type, the new one included, and exactly one
    // entry may be blank: the nameless type.
    ShowPage(MainForm->TabSheet1);
    TDBLookupComboBox* list = MainForm->DBLookupComboBox2;
    OpenList(list);
    QAbstractItemModel* entries = list->PopupList()->model();
    ASSERT_EQ(entries->rowCount(), types + 1);
    int empty = 0;
    for (int row = 0; row < entries->rowCount(); ++row)
        empty += entries->index(row, 0).data().toString().isEmpty() ? 1 : 0;
    EXPECT_EQ(empty, 1);
    // Escape closes the popup without picking an entry.
    QTest::keyClick(list, Qt::Key_Escape);
}

TEST_F(TemplatesPageTest, DeleteAsksAndOnlyOkRemovesWhileExamsKeepTheNumber) {
    // A type that exams name.
    const QString id = Stored(QStringLiteral("select ModoD from eco where ModoD is not null "
                                             "group by ModoD order by count(*) desc"))
                           .toString();
    // The query groups exams by type and orders the groups by exam count, largest first; the test
    // needs a type that at least one exam references.
    ASSERT_FALSE(id.isEmpty());
    const int exams =
        Stored(QStringLiteral("select count(*) from eco where ModoD = %1").arg(id)).toInt();
    ASSERT_GT(exams, 0);
    // Locate makes that type the current row of the templates table, so Delete acts on it.
    ASSERT_TRUE(Types()->Locate(QStringLiteral("Id"), id.toInt(), 0));
    const int types = StoredTypes();

    // Answer sets the reply for the next dialog; with Cancel the row and the current position must
    // stay as they are.
    dialogs->Answer(mrCancel);
    Press(Navigator(), nbDelete);
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    const auto& question = dialogs->Boxes().front();
    EXPECT_EQ(question.kind, DialogKind::Confirm);
    EXPECT_EQ(question.caption, QStringLiteral("Confirm"));
    EXPECT_EQ(question.text, QStringLiteral("Delete record?"));
    EXPECT_EQ(question.buttons, (std::vector<TMsgDlgBtn>{mbOK, mbCancel}));
    EXPECT_EQ(StoredTypes(), types);
    EXPECT_EQ(CurrentId(), id);

    // Clear empties the recorded boxes, so the size check after the second Delete counts only the
    // new question.
    dialogs->Clear();
    dialogs->Answer(mrOk);
    Press(Navigator(), nbDelete);
    EXPECT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(StoredTypes(), types - 1);
    EXPECT_TRUE(
        Stored(QStringLiteral("select Tipo from tipoexame where Id = %1").arg(id)).isNull());
    EXPECT_NE(CurrentId(), id);
    // The exams still hold the deleted number, since deleting a type does not touch the exam
    // table.
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from eco where ModoD = %1").arg(id)).toInt(),
              exams);

    // Such an exam shows no type name on the patients page, once the user
    // comes to it from an exam of another type.
    ShowPage(MainForm->TabSheet1);
    // Finds a patient with an exam of, or not of, the deleted type, makes that patient current,
    // then walks the exam table from First until a matching row is current; an assertion failure
    // here returns only from the lambda.
    const auto showExam = [&](bool ofTheDeletedType) {
        const QString patient =
            Stored(
                QStringLiteral("select cast(CodigoPaciente as integer) from eco where ModoD %1 %2")
                    .arg(ofTheDeletedType ? "=" : "<>", id))
                .toString();
        ASSERT_TRUE(DataModule1->TablePac->Locate(QStringLiteral("NF"), patient.toInt(), 0));
        TTable* eco = DataModule1->TableEco;
        const auto wanted = [&] {
            const QString type = DataModule1->TableEcoModoD->AsString();
            // For another type an empty ModoD is rejected, so that the exam is sure to have a name
            // to show.
            return ofTheDeletedType ? type == id : !type.isEmpty() && type != id;
        };
        for (eco->First(); !eco->Eof() && !wanted();)
            eco->Next();
        ASSERT_TRUE(wanted());
    };
    // The other type is shown first, so the deleted type's exam is reached by moving from an exam
    // whose combo showed a name.
    showExam(false);
    EXPECT_FALSE(MainForm->DBLookupComboBox2->Text().isEmpty());
    showExam(true);
    EXPECT_TRUE(MainForm->DBLookupComboBox2->Text().isEmpty());
}

// The exam page shows what the types table now holds, and the templates
// page stays on the row its delete left it on.
TEST_F(TemplatesPageTest, DeletingTheCurrentExamsTypeTakesItsNameOffTheExamPage) {
    ShowPage(MainForm->TabSheet1);
    GoToPatient(QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA"));
    const QString id = DataModule1->TableEcoModoD->AsString();
    ASSERT_FALSE(id.isEmpty());
    TDBLookupComboBox* list = MainForm->DBLookupComboBox2;
    const QString name =
        Stored(QStringLiteral("select Tipo from tipoexame where Id = %1").arg(id)).toString();
    ASSERT_EQ(list->Text(), name);

    // Another type deleted first: the exam's type keeps its name.
    ShowPage(MainForm->TabSheet2);
    // The templates page is asserted to be on the current exam's type.
    ASSERT_EQ(CurrentId(), id);
    // Moves to a neighbouring row either way: at RecNo 1 there is no prior row, so Next is used.
    Press(Navigator(), Types()->RecNo() > 1 ? nbPrior : nbNext);
    ASSERT_NE(CurrentId(), id);
    dialogs->Answer(mrOk);
    Press(Navigator(), nbDelete);
    // Texts must list exactly one question, so the Delete asked once and was answered with the
    // queued OK.
    ASSERT_EQ(dialogs->Texts(), std::vector<QString>{QStringLiteral("Delete record?")});
    EXPECT_EQ(list->Text(), name);

    // Then the exam's own type.
    ASSERT_TRUE(Types()->Locate(QStringLiteral("Id"), id.toInt(), 0));
    dialogs->Answer(mrOk);
    Press(Navigator(), nbDelete);
    // Boxes now holds two entries because the first question was not cleared.
    ASSERT_EQ(dialogs->Boxes().size(), 2u);
    ASSERT_NE(CurrentId(), id);
    const QString shownId = CurrentId();
    const QString shownName = MainForm->DBEdit9->text();
    // The combo is empty because the type row is gone while ModoD keeps its number.
    EXPECT_TRUE(list->Text().isEmpty()) << list->Text().toStdString();
    EXPECT_EQ(DataModule1->TableEcoModoD->AsString(), id); // the exam keeps its number
    // The templates page did not move under the user.
    EXPECT_EQ(CurrentId(), shownId);
    EXPECT_EQ(MainForm->DBEdit9->text(), shownName);
    ShowPage(MainForm->TabSheet1);
    EXPECT_TRUE(list->Text().isEmpty());
    EXPECT_EQ(CurrentId(), shownId);
}

TEST_F(TemplatesPageTest, APastedNameKeepsItsFirst255CharactersAndItsCase) {
    QString name = QStringLiteral("Ecocardiograma Transesofágico ");
    // Builds a name of exactly 300 characters: the 30-character start plus 23 copies of the
    // 12-character phrase makes 306, which truncate cuts to 300.
    while (name.size() < 300)
        name += QStringLiteral("com Doppler ");
    name.truncate(300);
    QApplication::clipboard()->setText(name);

    Press(Navigator(), nbInsert);
    QTest::mouseClick(MainForm->DBEdit9, Qt::LeftButton);
    // Pasting goes through the edit's maxLength of 255, so only the first 255 characters are kept,
    // with their case unchanged since CharCase is normal.
    QTest::keyClick(MainForm->DBEdit9, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(MainForm->DBEdit9->text(), name.left(255));
    Press(Navigator(), nbPost);
    ASSERT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(Stored(QStringLiteral("select Tipo from tipoexame where Id = %1").arg(CurrentId())),
              name.left(255));
}

TEST_F(TemplatesPageTest, ATypeChosenOnTheExamPageIsTheOneThisPageShows) {
    ShowPage(MainForm->TabSheet1);
    GoToPatient(QStringLiteral("MATILDE D'ALMEIDA RIBEIRO"));
    // A new exam is inserted on the exam tab and entry 2 of the type list is chosen; after the
    // post the templates page must show that same type.
    Press(MainForm->DBNavigator2, nbInsert);
    Choose(MainForm->DBLookupComboBox2, 2);
    const QString chosen = DataModule1->TableEcoModoD->AsString();
    Press(MainForm->DBNavigator2, nbPost);
    ASSERT_TRUE(dialogs->Boxes().empty());

    ShowPage(MainForm->TabSheet2);
    EXPECT_EQ(CurrentId(), chosen);
    EXPECT_EQ(MainForm->DBEdit9->text(),
              Stored(QStringLiteral("select Tipo from tipoexame where Id = %1").arg(chosen)));
}

TEST_F(TemplatesPageTest, ARichTextTemplateTypedHereShowsFormattedInANewExamsReport) {
    // The template is markup typed as plain keystrokes; the memo and the database must keep it
    // character for character.
    const QString source = QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\b Conclus\\'e3o:\\b0  normal.\\par}");
    Press(Navigator(), nbInsert);
    QTest::keyClicks(MainForm->DBEdit9, QStringLiteral("Eco com Modelo RTF"));
    AppendToTemplate(source);
    // Raw text: the memo shows the source as typed.
    EXPECT_EQ(MainForm->DBMemo1->Text(), source);
    Press(Navigator(), nbPost);
    ASSERT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(StoredTemplate(CurrentId()), source);
    EXPECT_EQ(Stored(QStringLiteral("select Tipo from tipoexame where Id = %1").arg(CurrentId())),
              QStringLiteral("Eco com Modelo RTF"));
    // Taken as the last index of the exam page's type list, where the test expects the type it
    // just added.
    const int row = StoredTypes() - 1;

    ShowPage(MainForm->TabSheet1);
    GoToPatient(QStringLiteral("MATILDE D'ALMEIDA RIBEIRO"));
    Press(MainForm->DBNavigator2, nbInsert);
    Choose(MainForm->DBLookupComboBox2, row);
    EXPECT_EQ(MainForm->DBLookupComboBox2->Text(), QStringLiteral("Eco com Modelo RTF"));
    TDBRichEdit* editor = MainForm->Editor;
    // Choosing the type for a new exam fills the report editor with the rendered template, so only
    // the text is left and no markup.
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Conclusão: normal."));
    QTextCursor cursor(editor->document());
    // charFormat reports the format of the character before the cursor, so position 1 checks the
    // first character, inside the bold run.
    cursor.setPosition(1);
    EXPECT_GE(cursor.charFormat().fontWeight(), QFont::Bold);
    // indexOf plus 1 checks the first letter of "normal", which comes after bold is switched off
    // and must be lighter than bold.
    cursor.setPosition(editor->toPlainText().indexOf(QLatin1String("normal")) + 1);
    EXPECT_LT(cursor.charFormat().fontWeight(), QFont::Bold);
}

} // namespace

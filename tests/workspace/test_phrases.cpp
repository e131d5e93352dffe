/*
 * Drives the main window's phrase picker (Form1) and standard-conclusions window (FormConc) as a
 * user would, and checks their layout, how they put the exam into edit or insert, and how a chosen
 * text reaches the report editor. Each path runs through the clipboard: the chosen text is written
 * as plain text and then pasted into the editor, so many tests check the clipboard's formats and
 * text. The fixture seeds the clipboard in SetUp and removes any substitute clipboard in TearDown.
 * Tests share the data module's exam, phrase and conclusion tables. They check dataset states
 * (dsBrowse, dsEdit, dsInsert) and that no dialog box appeared unless one is expected.
 */
#include "WorkspaceFixture.h"

#include "platform/richtext/RichText.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Hints.h"
#include "workspace/UnitConc.h"
#include "workspace/frase.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <vector>

namespace {

// The exact message box text the tests expect when an exam may no longer be edited; in these
// tests, exams dated today or yesterday pass and one three days old is refused.
const QString kOneDayRule = QStringLiteral("ATENÇÃO: este EXAME não pode ser alterado!");
const QString kDuarte = QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA");  // exam today
const QString kBeatriz = QStringLiteral("BEATRIZ SOFIA MONTEIRO LIMA"); // exam yesterday
const QString kGoncalo = QStringLiteral("GONÇALO DINIS VIEIRA MOTA");   // no exams
// The phrase constants are rows of the phrase table in grid order: first, second and fourth. Tests
// reach them from row 0 with Key_Down presses; three presses reach the fourth.
const QString kFirstPhrase = QStringLiteral("Situs solitus. Levocardia.");
const QString kSecondPhrase =
    QStringLiteral("Concordância aurículo-ventricular e ventrículo-arterial.");
const QString kFourthPhrase = QStringLiteral("Canal arterial encerrado.");

// The main window with both pickers, made where start-up makes them.
class PhrasesTest : public MainWindowTest {
protected:
    void CreateFormsBeforeDataModule() override { app->CreateForm(FormConc); }
    void CreateFormsAfterDataModule() override { app->CreateForm(Form1); }
    // The picker forms are created around the data module, so they exist when each test starts,
    // hidden until a command shows them.
    void SetUp() override {
        MainWindowTest::SetUp();
        // What the clipboard held before: text and a rich format beside it.
        auto* before = new QMimeData;
        before->setText(QStringLiteral("antes"));
        before->setHtml(QStringLiteral("<b>antes</b>"));
        // setMimeData hands ownership of the object to the clipboard, so nothing here deletes it.
        // Both formats are seeded on purpose. A later write that leaves only "text/plain" proves
        // the whole content was replaced. Finding "antes" still there proves a write was refused.
        QApplication::clipboard()->setMimeData(before);
    }
    void TearDown() override {
        // Drops any substitute clipboard a test installed, such as the one that cannot be opened,
        // so later tests and the base teardown use the normal clipboard again.
        SetClipboard(nullptr);
        MainWindowTest::TearDown();
    }

    // These accessors are static so the capture-less lambdas in the tests' tables can call them.
    static TTable* TableEco() { return DataModule1->TableEco; }
    static TTable* TableFrase() { return DataModule1->TableFrase; }
    static TTable* TableConc() { return DataModule1->TableConc; }
    static TDBRichEdit* Editor() { return MainForm->Editor; }
    static QString ClipboardText() { return QApplication::clipboard()->text(); }

    // ASSERT_TRUE inside a void helper only leaves the helper. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE when the test must stop as well.
    static void Activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // A key typed where the focus is in the phrase picker, its grid.
    static void KeyInPicker(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key is sent to the grid widget itself rather than to whatever has focus, so it
        // reaches the picker even when another window is in front.
        QTest::keyClick(Form1->DBGrid1, key, modifiers);
    }
    // A right click on the report editor, then a click on the pop-up's item.
    static void ChooseFromPopUp(QAction* item) {
        // The point is in the editor viewport's own coordinates; the global position is mapped
        // from it so the pop-up menu opens where the right click was.
        const QPoint at(20, 20);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at,
                                     Editor()->viewport()->mapToGlobal(at));
        // sendEvent delivers the event at once, so the menu should be opening when the next line
        // waits for it to be exposed.
        QApplication::sendEvent(Editor()->viewport(), &rightClick);
        QMenu* menu = MainForm->PopupMenu1;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // actionGeometry gives the item's rectangle in the menu's coordinates; clicking its centre
        // triggers that action.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        // Waiting until the menu has closed keeps the caller from checking state while the menu is
        // still on screen.
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    }
    // A new exam with an empty report for the patient without exams, through
    // the phrase command, and the picker in front.
    void NewExamAndPicker() {
        // The patient has no exams, so F5 has no row to edit and must start a new exam in insert;
        // the asserts stop the caller if it does not.
        GoToPatient(kGoncalo);
        QTest::keyClick(MainForm, Qt::Key_F5);
        ASSERT_EQ(TableEco()->State(), TDataSetState::dsInsert);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    }
    // Same as NewExamAndPicker, but F8 opens the conclusions window instead of the phrase picker.
    void NewExamAndConclusions() {
        GoToPatient(kGoncalo);
        QTest::keyClick(MainForm, Qt::Key_F8);
        ASSERT_EQ(TableEco()->State(), TDataSetState::dsInsert);
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormConc));
    }
};

TEST_F(PhrasesTest, ThePhrasePickerAsLaidOut) {
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_EQ(Form1->windowTitle(),
              QStringLiteral("Selecione a Frase a inserir nas Conclusões...   ESC p/ saír..."));
    const Qt::WindowFlags flags = Form1->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The picker has a close button and system menu but neither a minimise nor a maximise button.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(Form1->pos(), QPoint(293, 72));
    EXPECT_EQ(Form1->size(), QSize(407, 197));
    EXPECT_EQ(Form1->font().family(), QStringLiteral("MS Sans Serif"));

    TDBGrid* grid = Form1->DBGrid1;
    // The grid shows the phrase source, DataSourceFr. Moving its current row moves TableFrase,
    // whose Frase field the later tests read.
    EXPECT_EQ(grid->DataSource(), DataModule1->DataSourceFr);
    EXPECT_EQ(grid->Options(),
              (TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                              dgRowSelect, dgAlwaysShowSelection, dgCancelOnExit}));
    // Expected columns, checked index by index against the grid's model: field, title, width and
    // horizontal title alignment.
    const struct {
        const char* field;
        const char* title;
        int width;
        Qt::Alignment alignment;
    } columns[] = {{"Frase", "Frase", 350, Qt::AlignHCenter},
                   {"Outros", "Observações", 370, Qt::AlignLeft}};
    QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->columnCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(grid->ColumnField(i)->FieldName(), QString::fromUtf8(columns[i].field));
        EXPECT_EQ(model->headerData(i, Qt::Horizontal).toString(),
                  QString::fromUtf8(columns[i].title));
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(i), columns[i].width);
        const auto alignment =
            model->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Only the horizontal bits are compared, so any vertical alignment in the header data does
        // not matter.
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, columns[i].alignment) << i;
        const QFont title = model->headerData(i, Qt::Horizontal, Qt::FontRole).value<QFont>();
        EXPECT_TRUE(title.bold()) << i;
        EXPECT_EQ(title.pointSize(), 8) << i;
    }
    // Ten stored phrases; the Ctrl+Delete test counts down from this same number.
    EXPECT_EQ(model->rowCount(), 10);
    EXPECT_EQ(model->index(0, 0).data().toString(), kFirstPhrase);
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("Início habitual"));
}

TEST_F(PhrasesTest, TheConclusionsWindowAsLaidOut) {
    EXPECT_FALSE(FormConc->isVisible());
    EXPECT_EQ(FormConc->windowTitle(), QStringLiteral("Conclusões Standard"));
    const Qt::WindowFlags flags = FormConc->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(FormConc->pos(), QPoint(19, 25));
    EXPECT_EQ(FormConc->size(), QSize(494, 285));

    // Child geometries are checked only after the window is shown and exposed, once its layout has
    // been applied.
    FormConc->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormConc));
    EXPECT_EQ(FormConc->Panel1->geometry(), QRect(0, 0, 494, 103));
    EXPECT_EQ(FormConc->DBGrid1->geometry(), QRect(2, 3, 334, 96));
    EXPECT_EQ(FormConc->Label1->geometry(), QRect(342, 6, 145, 37));
    EXPECT_EQ(FormConc->BitBtn1->geometry(), QRect(341, 50, 149, 25));
    EXPECT_EQ(FormConc->DBNavigator1->geometry(), QRect(341, 80, 150, 18));
    EXPECT_EQ(FormConc->PreConclusao->geometry(), QRect(0, 103, 494, 182));
    EXPECT_EQ(FormConc->Label1->text(),
              QStringLiteral("Crie conclusões standard de modo a que as possa utilizar nas "
                             "conclusões de relatórios."));
    EXPECT_TRUE(FormConc->Label1->wordWrap());
    EXPECT_EQ(FormConc->BitBtn1->text(), QStringLiteral("usar conclusão"));
    const QIcon glyph = FormConc->BitBtn1->icon();
    // A disabled pixmap that differs from the normal one shows the button's glyph has its own
    // disabled look.
    EXPECT_NE(glyph.pixmap(16, QIcon::Normal).toImage(),
              glyph.pixmap(16, QIcon::Disabled).toImage());

    // Only the rich-text box follows the window's size.
    FormConc->resize(700, 400);
    // The box sits below the 103-pixel top panel, so after resizing to 700x400 it should be 400 -
    // 103 = 297 high and 700 wide. The wait lets the layout catch up before the checks.
    ASSERT_TRUE(QTest::qWaitFor([] { return FormConc->PreConclusao->height() == 297; }));
    EXPECT_EQ(FormConc->PreConclusao->geometry(), QRect(0, 103, 700, 297));
    EXPECT_EQ(FormConc->DBGrid1->geometry(), QRect(2, 3, 334, 96));
    EXPECT_EQ(FormConc->BitBtn1->geometry(), QRect(341, 50, 149, 25));
    EXPECT_EQ(FormConc->PreConclusao->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(FormConc->PreConclusao->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The "dataSource" property holds the link's name as designed, while the next two lines check
    // the actual bound object. Both must agree.
    for (QObject* control : std::initializer_list<QObject*>{
             FormConc->DBGrid1, FormConc->DBNavigator1, FormConc->PreConclusao})
        EXPECT_EQ(control->property("dataSource").toString(),
                  QStringLiteral("DataModule1.DataSourceConc"));
    EXPECT_EQ(FormConc->DBGrid1->DataSource(), DataModule1->DataSourceConc);
    EXPECT_EQ(FormConc->PreConclusao->DataSource(), DataModule1->DataSourceConc);
    EXPECT_EQ(FormConc->DBGrid1->Options(), TDBGridOptions::Defaults());
    QAbstractItemModel* model = FormConc->DBGrid1->model();
    ASSERT_EQ(model->columnCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tipo de Conclusão"));
    EXPECT_EQ(FormConc->DBGrid1->horizontalHeader()->sectionSize(0), 300);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Normal"));

    TDBNavigator* navigator = FormConc->DBNavigator1;
    EXPECT_TRUE(navigator->Flat());
    EXPECT_EQ(navigator->VisibleButtons(),
              (TNavButtonSet{nbPrior, nbNext, nbInsert, nbDelete, nbPost, nbCancel}));
    // Hints indexed by TNavigateBtn value, covering all ten buttons, including those not in
    // VisibleButtons.
    const char* const hints[] = {"Primeiro ", "Registo ", "Próximo ", "Último ",   "Novo ",
                                 "Apagar ",   "Editar ",  "Gravar ",  "Cancelar ", "Actualizar "};
    for (int i = 0; i < kNavigateButtonCount; ++i)
        EXPECT_EQ(HintOf(navigator->Button(static_cast<TNavigateBtn>(i))),
                  QString::fromUtf8(hints[i]))
            << i;
    EXPECT_TRUE(ShowsHint(navigator->Button(nbInsert)));

    // Tab order: the rich-text box, the grid, then the button (the navigator
    // takes no focus).
    std::vector<QWidget*> order;
    QWidget* w = FormConc->PreConclusao;
    // Walks the focus chain from the rich-text box, collecting the next three stops. The inner
    // loop skips widgets that take no focus, are hidden, or are not one of the three controls. The
    // box itself passes on the first round, so it is recorded first.
    for (int i = 0; i < 3; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(FormConc) ||
               (w != FormConc->PreConclusao && w != FormConc->DBGrid1 && w != FormConc->BitBtn1))
            w = w->nextInFocusChain();
        order.push_back(w);
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{FormConc->PreConclusao, FormConc->DBGrid1,
                                            FormConc->BitBtn1}));
}

TEST_F(PhrasesTest, TheCommandEditsTheExamFirstAndTheOneDayRuleStopsIt) {
    struct Item {
        const char* name;
        std::function<void()> choose;
        QWidget* window;
    };
    // Every way to ask for a picker, paired with the window it should bring up: two keys and two
    // items of the editor's pop-up menu.
    const Item items[] = {
        {"F5", [] { QTest::keyClick(MainForm, Qt::Key_F5); }, Form1},
        {"F8", [] { QTest::keyClick(MainForm, Qt::Key_F8); }, FormConc},
        {"Inserir Frase", [] { ChooseFromPopUp(MainForm->inserirFrases1); }, Form1},
        {"Inserir Conclusão", [] { ChooseFromPopUp(MainForm->InserirConcluses1); }, FormConc},
    };
    const TDateTime now = Now();
    // daysLater moves the test environment's clock forward. With 3, the exam dated today is
    // treated as three days old and must be refused; the exam of yesterday, with no shift, must
    // still be editable.
    const struct {
        const char* exam;
        const QString& patient;
        int daysLater;
        bool edits;
    } exams[] = {{"today", kDuarte, 0, true},
                 {"yesterday", kBeatriz, 0, true},
                 {"three days ago", kDuarte, 3, false}};
    for (const auto& exam : exams) {
        for (const Item& item : items) {
            const std::string name = std::string(item.name) + " on an exam of " + exam.exam;
            // The clock is set before moving to the patient, so the command sees the shifted date
            // when it checks the exam.
            env.SetNow(now + exam.daysLater);
            GoToPatient(exam.patient);
            // Each patient here has exactly one exam, so the command acts on a known stored row
            // and never falls back to inserting.
            ASSERT_EQ(TableEco()->RecordCount(), 1) << name;
            ASSERT_NO_FATAL_FAILURE(Activate(MainForm)) << name;
            item.choose();
            // An allowed exam goes into edit with no box and its window comes to the front. A
            // refused one shows only the rule's message, stays in browse and its window stays
            // hidden.
            if (exam.edits) {
                EXPECT_TRUE(dialogs->Boxes().empty()) << name;
                EXPECT_EQ(TableEco()->State(), TDataSetState::dsEdit) << name;
                EXPECT_TRUE(item.window->isVisible()) << name;
                EXPECT_TRUE(QTest::qWaitForWindowActive(item.window)) << name;
            } else {
                EXPECT_EQ(dialogs->Texts(), std::vector<QString>{kOneDayRule}) << name;
                EXPECT_EQ(TableEco()->State(), TDataSetState::dsBrowse) << name;
                EXPECT_FALSE(item.window->isVisible()) << name;
            }
            // Undoes each iteration's effects: the edit is cancelled, the picker hidden and the
            // recorded boxes cleared, so the next pairing is judged on its own.
            TableEco()->Cancel();
            item.window->hide();
            dialogs->Clear();
        }
    }
}

TEST_F(PhrasesTest, APatientWithoutExamsGetsANewExamThatTakesThePhrase) {
    GoToPatient(kGoncalo);
    ASSERT_TRUE(TableEco()->IsEmpty());
    QTest::keyClick(MainForm, Qt::Key_F5);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsInsert);
    // The new exam is tied to the current patient by code and dated with the environment's today
    // rather than the real clock.
    EXPECT_EQ(DataModule1->TableEcoCodigoPaciente->AsInteger(),
              DataModule1->TablePacCODIGO->AsInteger());
    EXPECT_EQ(DataModule1->TableEcoDataExame->AsDateTime(), env.Today());
    EXPECT_EQ(DataModule1->TableEcoIdade->AsInteger(), 97);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));

    // Return in the picker inserts the phrase of the current row, which is the first row on
    // opening.
    KeyInPicker(Qt::Key_Return);
    EXPECT_EQ(Editor()->Text(), kFirstPhrase);
    // The picker keeps the focus for the next phrase.
    EXPECT_TRUE(Form1->isActiveWindow());
    EXPECT_TRUE(Form1->DBGrid1->hasFocus());
    // Posting stores the editor's content. The field holds rich text, so it is compared through
    // PlainTextOf.
    Press(MainForm->DBNavigator2, nbPost);
    EXPECT_EQ(richtext::PlainTextOf(DataModule1->TableEcoEco1->AsString()), kFirstPhrase);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(PhrasesTest, AnExamBeingInsertedStaysSo) {
    GoToPatient(kDuarte);
    // Ctrl+E starts a new exam for a patient who already has one.
    QTest::keyClick(MainForm, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsInsert);
    // The pending row's code is kept so the test can prove F8 left the same row in insert rather
    // than starting another.
    const QVariant created = DataModule1->TableEcoCodigoExame->Value();
    QTest::keyClick(MainForm, Qt::Key_F8);
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsInsert);
    EXPECT_EQ(DataModule1->TableEcoCodigoExame->Value(), created);
    EXPECT_EQ(TableEco()->RecordCount(), 1); // the new row is not stored yet
    EXPECT_TRUE(QTest::qWaitForWindowActive(FormConc));
    EXPECT_TRUE(dialogs->Boxes().empty());
}

// Once the exam is in browse and the clock says three days later, a command that tried to edit
// would show the rule's box. From inside a picker, F8 and F5 must only raise the other window: the
// state stays dsBrowse and no box appears.
TEST_F(PhrasesTest, FromAnotherWindowTheKeysOnlyBringTheWindowsToTheFront) {
    GoToPatient(kDuarte);
    QTest::keyClick(MainForm, Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    Press(MainForm->DBNavigator2, nbCancel);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    // Now the exam could not be edited: the rule would speak if consulted.
    env.SetNow(Now() + 3);

    KeyInPicker(Qt::Key_F8);
    EXPECT_TRUE(QTest::qWaitForWindowActive(FormConc));
    // The phrase picker stays visible behind the conclusions window; raising one does not hide the
    // other.
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    QTest::keyClick(FormConc->PreConclusao, Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form1));
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(PhrasesTest, AMinimisedConclusionsWindowComesBackToTheFront) {
    // Minimising before anything else lets the test see that the Conclusões menu action restores
    // the window, not just activates it.
    FormConc->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([] { return FormConc->isMinimized(); }));
    GoToPatient(kDuarte);
    ASSERT_NO_FATAL_FAILURE(Activate(MainForm));
    MainForm->Concluses1->trigger();
    EXPECT_FALSE(FormConc->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(FormConc));
}

TEST_F(PhrasesTest, APhraseReplacesTheSelectionAndEnterTwiceInsertsItTwice) {
    GoToPatient(kGoncalo);
    QTest::keyClick(MainForm, Qt::Key_E, Qt::ControlModifier);
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton);
    QTest::keyClicks(Editor(), QStringLiteral("alfa beta gama"));
    // "beta " selected.
    QTest::keyClick(Editor(), Qt::Key_Home);
    QTest::keyClick(Editor(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(Editor(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(Editor()->SelText(), QStringLiteral("beta "));

    QTest::keyClick(MainForm, Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    // One Down moves the picker to the second phrase before Return inserts it.
    KeyInPicker(Qt::Key_Down);
    KeyInPicker(Qt::Key_Return);
    // The phrase replaces "beta " exactly, so the space after "alfa " remains and "gama" follows
    // the phrase directly.
    EXPECT_EQ(Editor()->Text(), QStringLiteral("alfa ") + kSecondPhrase + QStringLiteral("gama"));
    // The second Return inserts at the cursor left after the first insertion, so the phrase
    // appears twice in a row.
    KeyInPicker(Qt::Key_Return);
    EXPECT_EQ(Editor()->Text(),
              QStringLiteral("alfa ") + kSecondPhrase + kSecondPhrase + QStringLiteral("gama"));

    // The clipboard holds the phrase alone, and keeps it once the picker is gone.
    KeyInPicker(Qt::Key_Escape);
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_EQ(Form1->DBGrid1->DataSource(), DataModule1->DataSourceFr); // hidden, not freed
    // Only "text/plain" is left: the HTML seeded in SetUp was replaced, and the phrase carries no
    // rich format of its own.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
    EXPECT_EQ(ClipboardText(), kSecondPhrase);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(PhrasesTest, APhraseChosenAfterThePostOnlyReachesTheClipboard) {
    ASSERT_NO_FATAL_FAILURE(NewExamAndPicker());
    KeyInPicker(Qt::Key_Return);
    Press(MainForm->DBNavigator2, nbPost);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    const QString stored = DataModule1->TableEcoEco1->AsString();

    // After the post the exam is in browse. Choosing the second phrase writes it to the clipboard,
    // but the test expects the editor and stored field to keep the first phrase.
    KeyInPicker(Qt::Key_Down);
    KeyInPicker(Qt::Key_Return);
    EXPECT_EQ(Editor()->Text(), kFirstPhrase);
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(DataModule1->TableEcoEco1->AsString(), stored);
    EXPECT_EQ(ClipboardText(), kSecondPhrase);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(PhrasesTest, EscThenF5ShowsThePickerAtTheSamePhrase) {
    ASSERT_NO_FATAL_FAILURE(NewExamAndPicker());
    // Three Down presses from row 0 reach row 3, the fourth phrase.
    for (int i = 0; i < 3; ++i)
        KeyInPicker(Qt::Key_Down);
    ASSERT_EQ(DataModule1->TableFraseFrase->AsString(), kFourthPhrase);
    KeyInPicker(Qt::Key_Escape);
    ASSERT_FALSE(Form1->isVisible());
    ASSERT_NO_FATAL_FAILURE(Activate(MainForm));
    QTest::keyClick(MainForm, Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    // Esc only hides the picker, so its grid is still on row 3 when F5 brings it back.
    EXPECT_EQ(Form1->DBGrid1->CurrentRow(), 3);
    KeyInPicker(Qt::Key_Return);
    EXPECT_EQ(Editor()->Text(), kFourthPhrase);
}

TEST_F(PhrasesTest, ADoubleClickAnywhereInsertsThePhraseOfTheCurrentRow) {
    ASSERT_NO_FATAL_FAILURE(NewExamAndPicker());
    TDBGrid* grid = Form1->DBGrid1;
    // On a row: its first click makes it current.
    const QRect third = grid->visualRect(grid->model()->index(2, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    const QString thirdPhrase = grid->model()->index(2, 0).data().toString();
    EXPECT_EQ(Editor()->Text(), thirdPhrase);
    // On the title row: the current row's phrase.
    QHeaderView* titles = grid->horizontalHeader();
    // The point lies 40 pixels into the second column's title, halfway down the header: a title
    // cell, not a row.
    const QPoint onTitle(titles->sectionViewportPosition(1) + 40, titles->height() / 2);
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, onTitle);
    // Double-clicking a title inserts the current row's phrase again, which is still row 2's.
    EXPECT_EQ(Editor()->Text(), thirdPhrase + thirdPhrase);
    EXPECT_EQ(ClipboardText(), thirdPhrase);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(PhrasesTest, CtrlDeleteEmptiesThePhrasesAtOnceAndTheEmptyTextStillGoesOut) {
    ASSERT_NO_FATAL_FAILURE(NewExamAndPicker());
    // Insert in the picker must not start a new phrase; the state stays dsBrowse.
    KeyInPicker(Qt::Key_Insert); // the picker does not insert phrases
    EXPECT_EQ(TableFrase()->State(), TDataSetState::dsBrowse);
    // Ctrl+Delete removes the current phrase with no confirmation box. The count after each press
    // goes 9, 8, … 0 from the ten rows.
    for (int left = 9; left >= 0; --left) {
        KeyInPicker(Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(TableFrase()->RecordCount(), left);
    }
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(Form1->DBGrid1->model()->rowCount(), 0);

    // With no rows, Return still writes an empty plain text to the clipboard. hasText is true
    // though the text is empty, and the editor stays empty.
    KeyInPicker(Qt::Key_Return);
    const QMimeData* held = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(held->hasText());
    EXPECT_EQ(held->formats(), QStringList{"text/plain"});
    EXPECT_EQ(held->text(), QString());
    EXPECT_EQ(Editor()->Text(), QString());
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(PhrasesTest, AClipboardThatCannotBeOpenedEndsTheInsertionWithTheError) {
    ASSERT_NO_FATAL_FAILURE(NewExamAndPicker());
    // Installs a clipboard that cannot be opened, so every write attempt fails.
    SetClipboard(std::make_unique<HeldClipboard>());
    const struct {
        const char* name;
        std::function<void()> insert;
    } inserts[] = {
        {"Enter in the phrase picker", [] { KeyInPicker(Qt::Key_Return); }},
        {"usar conclusão", [] { QTest::mouseClick(FormConc->BitBtn1, Qt::LeftButton); }},
    };
    // The conclusions window is shown so a click on its button reaches it; the picker is already
    // in front from NewExamAndPicker.
    FormConc->show();
    for (const auto& insert : inserts) {
        dialogs->Clear();
        insert.insert();
        // Each path must show exactly one error box with the clipboard's message and then stop.
        // The editor stays empty and the clipboard still holds the "antes" seeded in SetUp.
        ASSERT_EQ(dialogs->Boxes().size(), 1u) << insert.name;
        EXPECT_EQ(dialogs->Boxes().front().kind, DialogKind::Error) << insert.name;
        EXPECT_EQ(dialogs->Boxes().front().text, QStringLiteral("Cannot open clipboard"))
            << insert.name;
        EXPECT_EQ(Editor()->Text(), QString()) << insert.name;
        EXPECT_EQ(ClipboardText(), QStringLiteral("antes")) << insert.name;
    }
    // The editor would have pasted what the clipboard held.
    SetClipboard(nullptr);
    KeyInPicker(Qt::Key_Return);
    EXPECT_EQ(Editor()->Text(), kFirstPhrase);
}

TEST_F(PhrasesTest, AFormattedConclusionArrivesAsPlainTextWhateverIsSelected) {
    ASSERT_NO_FATAL_FAILURE(NewExamAndConclusions());
    const QString stored = DataModule1->TableConcDescricao->AsString();
    // The stored conclusion contains the RTF bold control word "\b", so it really is formatted
    // text.
    ASSERT_TRUE(stored.contains(QLatin1String("\\b")));
    const QString plain =
        QStringLiteral("Conclusão\nEcocardiograma sem alterações estruturais ou funcionais.");
    ASSERT_EQ(FormConc->PreConclusao->Text(), plain);
    // Part of the text selected in the box.
    QTest::mouseClick(FormConc->PreConclusao->viewport(), Qt::LeftButton);
    QTest::keyClick(FormConc->PreConclusao, Qt::Key_Home, Qt::ControlModifier);
    // A one-character selection in the box, to show the button inserts the whole conclusion rather
    // than the selection.
    QTest::keyClick(FormConc->PreConclusao, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_FALSE(FormConc->PreConclusao->SelText().isEmpty());

    QTest::mouseClick(FormConc->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Editor()->Text(), plain);
    EXPECT_EQ(ClipboardText(), plain);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
    // Pasted in the editor's own format: the title is not bold there.
    QTextCursor title(Editor()->document());
    // Position 1 is inside the title "Conclusão". A weight below Bold shows the text arrived as
    // plain text in the editor's format, not with the conclusion's formatting.
    title.setPosition(1);
    EXPECT_LT(title.charFormat().fontWeight(), QFont::Bold);
    // The conclusion keeps its formatting; the focus stays on the button.
    EXPECT_EQ(DataModule1->TableConcDescricao->AsString(), stored);
    EXPECT_EQ(TableConc()->State(), TDataSetState::dsBrowse);
    // Using a conclusion leaves focus on the button and the window active, so it can be used again
    // without clicking back.
    EXPECT_TRUE(FormConc->BitBtn1->hasFocus());
    EXPECT_TRUE(FormConc->isActiveWindow());
    EXPECT_TRUE(dialogs->Boxes().empty());
}

// Text put into a new exam's report and not yet stored is a report: a type
// chosen afterwards asks before its template replaces it. Only an editor
// that holds nothing takes the template without the question.
TEST_F(PhrasesTest, ATypeChosenAfterUnstoredReportTextAsksBeforeReplacingIt) {
    const QString conclusion =
        QStringLiteral("Conclusão\nEcocardiograma sem alterações estruturais ou funcionais.");
    const QString typed = QStringLiteral("Escrito a mao.");
    const QString pasted = QStringLiteral("Colado da area de transferencia.");
    // Starts a fresh exam for the patient without exams and clicks into the editor so typing and
    // pasting reach it. The lambda captures nothing because every helper it calls is static.
    const auto newExam = [] {
        Activate(MainForm);
        GoToPatient(kGoncalo);
        QTest::keyClick(MainForm, Qt::Key_E, Qt::ControlModifier);
        ASSERT_EQ(TableEco()->State(), TDataSetState::dsInsert);
        QTest::mouseClick(Editor()->viewport(), Qt::LeftButton);
    };
    // Captures this because NewExamAndConclusions is not static. The insertion happens while the
    // new exam is still unposted.
    const std::function<void()> useConclusion = [this] {
        Activate(MainForm);
        ASSERT_NO_FATAL_FAILURE(NewExamAndConclusions());
        QTest::mouseClick(FormConc->BitBtn1, Qt::LeftButton);
    };
    const std::function<void()> type = [&] {
        newExam();
        QTest::keyClicks(Editor(), typed);
    };
    const std::function<void()> paste = [&] {
        newExam();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
    };
    // Typing then erasing three characters leaves the editor empty, the one case where no question
    // is expected.
    const std::function<void()> typeAndErase = [&] {
        newExam();
        QTest::keyClicks(Editor(), QStringLiteral("abc"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(Editor(), Qt::Key_Backspace);
    };
    // The cases hold references to the std::function objects above, which outlive the array, and
    // share the stored-state checks in the loop.
    const struct {
        const char* name;
        const std::function<void()>& write;
        QString written;
        bool asked;
        TModalResult answer;
    } cases[] = {
        {"usar conclusão, No", useConclusion, conclusion, true, mrNo},
        {"usar conclusão, Yes", useConclusion, conclusion, true, mrYes},
        {"typed, No", type, typed, true, mrNo},
        {"pasted, No", paste, pasted, true, mrNo},
        {"typed and erased", typeAndErase, QString(), false, mrNone},
    };
    // The second row of tipoexame in rowid order. The test expects choosing item 1 of the type
    // combo to store this row's Id, and its template to be non-empty.
    const std::vector<QVariant> type1 =
        StoredRow(QStringLiteral("select Id, Relatorio from tipoexame order by rowid limit 1 "
                                 "offset 1"));
    const QString templateText = type1.at(1).toString();
    ASSERT_FALSE(templateText.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.write());
        ASSERT_EQ(Editor()->Text(), c.written);
        // The report field is still null, so whatever the editor shows has not been stored yet.
        ASSERT_TRUE(DataModule1->TableEcoEco1->IsNull());

        dialogs->Clear();
        // The answer is queued before the type is chosen so the overwrite question, if asked,
        // takes it.
        if (c.asked)
            dialogs->Answer(c.answer);
        Activate(MainForm);
        Choose(MainForm->DBLookupComboBox2, 1);
        EXPECT_EQ(dialogs->Texts(), c.asked ? std::vector<QString>{QStringLiteral(
                                                  "Deseja sobrepôr o modelo seleccionado ?")}
                                            : std::vector<QString>{});
        // The template fills the editor when no question was asked or the answer was Yes. After
        // No, the editor keeps what was written.
        const bool filled = !c.asked || c.answer == mrYes;
        EXPECT_EQ(Editor()->Text(), filled ? richtext::PlainTextOf(templateText) : c.written);

        Press(MainForm->DBNavigator2, nbPost);
        ASSERT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
        const std::vector<QVariant> stored =
            StoredRow(QStringLiteral("select ModoD, Eco1 from eco where CodigoPaciente = %1 "
                                     "order by CodigoExame desc limit 1")
                          .arg(DataModule1->TablePacCODIGO->AsInteger()));
        ASSERT_EQ(stored.size(), 2u);
        // The chosen type is stored whatever the answer; only the report text depends on it.
        EXPECT_EQ(stored[0].toString(), type1.at(0).toString());
        // A filled report stores the template as it was; otherwise the stored rich text is
        // compared through its plain text.
        if (filled)
            EXPECT_EQ(stored[1].toString(), templateText);
        else
            EXPECT_EQ(richtext::PlainTextOf(stored[1].toString()), c.written);
        // The next case starts from a patient without exams again.
        dialogs->Clear();
        // OK confirms the delete question so the exam just posted is removed and the patient has
        // no exams again.
        dialogs->Answer(mrOk);
        Press(MainForm->DBNavigator2, nbDelete);
        ASSERT_TRUE(TableEco()->IsEmpty());
    }
}

TEST_F(PhrasesTest, AConclusionIsCreatedUsedBeforeItsPostAndDeleted) {
    ASSERT_NO_FATAL_FAILURE(NewExamAndConclusions());
    // The window opens on the first control of its tab order.
    EXPECT_TRUE(FormConc->PreConclusao->hasFocus());
    Press(FormConc->DBNavigator1, nbInsert);
    ASSERT_EQ(TableConc()->State(), TDataSetState::dsInsert);
    // Empty: the empty text goes out.
    QTest::mouseClick(FormConc->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(ClipboardText(), QString());
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasText());

    QTest::mouseClick(FormConc->DBGrid1->viewport(), Qt::LeftButton, {},
                      FormConc->DBGrid1->visualRect(FormConc->DBGrid1->currentIndex()).center());
    // The first key opens the cell's editor, which takes the rest.
    QTest::keyClicks(FormConc->DBGrid1, QStringLiteral("D"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("erramx"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("e ligeiro"));
    QTest::mouseClick(FormConc->PreConclusao->viewport(), Qt::LeftButton);
    QTest::keyClicks(FormConc->PreConclusao, QStringLiteral("Derrame pericardico ligeiro."));
    // Typed and not yet posted: inserted as typed.
    QTest::mouseClick(FormConc->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Editor()->Text(), QStringLiteral("Derrame pericardico ligeiro."));
    EXPECT_EQ(TableConc()->State(), TDataSetState::dsInsert);

    Press(FormConc->DBNavigator1, nbPost);
    ASSERT_EQ(TableConc()->State(), TDataSetState::dsBrowse);
    // Three stored conclusions plus the new one; after the confirmed delete, three again.
    EXPECT_EQ(TableConc()->RecordCount(), 4);
    ASSERT_TRUE(TableConc()->Locate(QStringLiteral("Nome"), QStringLiteral("Derrame ligeiro"), 0));
    const QString stored = DataModule1->TableConcDescricao->AsString();
    // Plain text typed into the box is stored as rich text, so the content is checked through
    // PlainTextOf.
    EXPECT_TRUE(richtext::IsRichText(stored));
    EXPECT_EQ(richtext::PlainTextOf(stored), QStringLiteral("Derrame pericardico ligeiro."));

    // Delete asks first; Cancel keeps the conclusion, OK deletes it.
    dialogs->Answer(mrCancel);
    Press(FormConc->DBNavigator1, nbDelete);
    EXPECT_EQ(dialogs->Texts(), std::vector<QString>{QStringLiteral("Delete record?")});
    EXPECT_EQ(TableConc()->RecordCount(), 4);
    dialogs->Answer(mrOk);
    Press(FormConc->DBNavigator1, nbDelete);
    EXPECT_EQ(TableConc()->RecordCount(), 3);
    EXPECT_FALSE(TableConc()->Locate(QStringLiteral("Nome"), QStringLiteral("Derrame ligeiro"), 0));

    // Moving down from the last row starts a new one.
    TableConc()->Last();
    FormConc->DBGrid1->setFocus();
    QTest::keyClick(FormConc->DBGrid1, Qt::Key_Down);
    EXPECT_EQ(TableConc()->State(), TDataSetState::dsInsert);
}

TEST_F(PhrasesTest, TypingIntoAStoredConclusionChangesItAndCancelRestoresIt) {
    ASSERT_NO_FATAL_FAILURE(NewExamAndConclusions());
    TableConc()->First();
    const QString name = DataModule1->TableConc->FieldByName(QStringLiteral("Nome"))->AsString();
    const QString before = richtext::PlainTextOf(DataModule1->TableConcDescricao->AsString());

    // Typing at the end of the first conclusion puts its table into edit.
    QTest::mouseClick(FormConc->PreConclusao->viewport(), Qt::LeftButton);
    QTest::keyClick(FormConc->PreConclusao, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(FormConc->PreConclusao, QStringLiteral(" Rever."));
    ASSERT_EQ(TableConc()->State(), TDataSetState::dsEdit);
    Press(FormConc->DBNavigator1, nbCancel);
    EXPECT_EQ(FormConc->PreConclusao->toPlainText(), before);

    QTest::keyClick(FormConc->PreConclusao, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(FormConc->PreConclusao, QStringLiteral(" Rever."));
    // Moving to the next row with edits pending stores them; the row is found again by name to
    // read what was kept.
    Press(FormConc->DBNavigator1, nbNext);
    ASSERT_EQ(TableConc()->State(), TDataSetState::dsBrowse);
    ASSERT_TRUE(TableConc()->Locate(QStringLiteral("Nome"), name, 0));
    EXPECT_EQ(richtext::PlainTextOf(DataModule1->TableConcDescricao->AsString()),
              before + QStringLiteral(" Rever."));
}

TEST_F(PhrasesTest, TabLeavesTheConclusionTextForTheGrid) {
    // The conclusions table is emptied first, so the later select returns only the row this test
    // creates.
    while (!TableConc()->IsEmpty())
        TableConc()->Delete();
    ASSERT_NO_FATAL_FAILURE(NewExamAndConclusions());
    ASSERT_TRUE(FormConc->PreConclusao->hasFocus());
    QTest::keyClick(FormConc->PreConclusao, Qt::Key_Tab);
    EXPECT_TRUE(FormConc->DBGrid1->hasFocus());
    // Tab only moves focus to the grid; it neither starts a new conclusion nor types into the
    // text.
    EXPECT_EQ(TableConc()->State(), TDataSetState::dsBrowse) << "Tab starts no conclusion";
    // The first key opens the cell's editor, which takes the rest.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("D"));
    // "D" then "errame" becomes the new row's name "Derrame", and the rich-text box stays empty.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("errame"));
    EXPECT_EQ(FormConc->PreConclusao->Text(), QString());

    // Ctrl+Tab leaves the text too, and types nothing.
    QTest::mouseClick(FormConc->PreConclusao->viewport(), Qt::LeftButton);
    QTest::keyClicks(FormConc->PreConclusao, QStringLiteral("Derrame ligeiro."));
    // Ctrl+Tab also leaves the box for the grid. The test checks the stored text for the RTF
    // "\tab" word to make sure no tab was inserted.
    QTest::keyClick(FormConc->PreConclusao, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(FormConc->DBGrid1->hasFocus());
    Press(FormConc->DBNavigator1, nbPost);
    ASSERT_EQ(TableConc()->State(), TDataSetState::dsBrowse);
    const std::vector<QVariant> stored =
        StoredRow(QStringLiteral("SELECT Nome, Descricao FROM conclusao"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].toString(), QStringLiteral("Derrame"));
    EXPECT_EQ(richtext::PlainTextOf(stored[1].toString()), QStringLiteral("Derrame ligeiro."));
    EXPECT_FALSE(stored[1].toString().contains(QLatin1String("\\tab")));
}

TEST_F(PhrasesTest, EscInTheConclusionTextCanBeUndoneAndRedone) {
    ASSERT_NO_FATAL_FAILURE(NewExamAndConclusions());
    TableConc()->First();
    const QString before = FormConc->PreConclusao->Text();
    QTest::mouseClick(FormConc->PreConclusao->viewport(), Qt::LeftButton);
    QTest::keyClick(FormConc->PreConclusao, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(FormConc->PreConclusao, QStringLiteral(" Rever."));
    ASSERT_EQ(TableConc()->State(), TDataSetState::dsEdit);

    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString shows;
    } steps[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier, before},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, before + QStringLiteral(" Rever.")},
        {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, before},
        {"Ctrl+Z again", Qt::Key_Z, Qt::ControlModifier, before + QStringLiteral(" Rever.")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(FormConc->PreConclusao, step.key, step.modifiers);
        EXPECT_EQ(FormConc->PreConclusao->Text(), step.shows);
    }
    // Posting after the last Ctrl+Z stores the text with " Rever." appended.
    Press(FormConc->DBNavigator1, nbPost);
    EXPECT_EQ(richtext::PlainTextOf(DataModule1->TableConcDescricao->AsString()),
              before + QStringLiteral(" Rever."));
}

} // namespace

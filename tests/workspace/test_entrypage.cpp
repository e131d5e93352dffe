/*
 * GUI tests for the main window's patients page. Each test reaches a patient of the demo database,
 * presses navigator buttons, and clicks or types with QTest. It then checks one or more of: widget
 * geometry and colours, dataset states, the dialogs recorded by the scripted `dialogs` service,
 * and rows read back from the stored database with SQL. EntryPageTest adds helpers over
 * MainWindowTest for finding an exam by its age in days, reading exam types in storage order, and
 * reading the stored row of the current exam. ForeignBytesTest rewrites some text columns as
 * Latin-1 bytes before the forms and data module are built, then checks that edits to other fields
 * leave those bytes unchanged.
 */
#include "WorkspaceFixture.h"

#include "database/DM.h"
#include "platform/ui/Application.h"
#include "platform/ui/Hints.h"
#include "workspace/Main.h"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QGroupBox>
#include <QListView>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <vector>

namespace {

// Dialog texts are compared whole with these, except kNotEditing, which is only required to be
// contained in the error text, so the error may carry more words around it.
const QString kOverwriteQuestion = QStringLiteral("Deseja sobrepôr o modelo seleccionado ?");
const QString kOnlyInEditOrInsert =
    QStringLiteral("Operação permitida só em modo de Edição/Inserção");
const QString kNotEditing = QStringLiteral("Dataset not in edit or insert mode");

// QColor equality compares exact RGB values, so a control whose colour differs by one unit fails.
// Light yellow marks the exam date and doctors list at rest; the brighter yellow marks the exam
// types list.
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kSilver(192, 192, 192);
const QColor kRed(255, 0, 0);
const QColor kLightYellow(255, 255, 189);
const QColor kYellow(255, 255, 121);

class EntryPageTest : public MainWindowTest {
protected:
    // Static, so the capture-less lambdas in the tables below can reach the form and tables
    // without capturing `this`.
    static TTable* TablePac() { return DataModule1->TablePac; }
    static TTable* TableEco() { return DataModule1->TableEco; }
    static TMainForm* Form() { return MainForm; }

    // The current patient's exam of the day `daysAgo` days before today.
    void GoToExam(int daysAgo) {
        // The date is the fixture's today minus the given days, so GoToExam(0) is today's exam.
        // ASSERT_TRUE in a helper ends only this helper on failure; the calling test runs on
        // unless it checks for the fatal failure.
        ASSERT_TRUE(TableEco()->Locate(QStringLiteral("DataExame"), env.Today() - daysAgo, 0));
    }

    // An exam type in the file's own order: its number and its template.
    struct ExamType {
        QString id;
        QString relatorio;
    };
    // Rows are taken in rowid order, and `row` is a zero-based offset. The tests pair Choose(list,
    // n) with StoredType(n), so they rely on the lookup list showing types in this same order.
    ExamType StoredType(int row) const {
        const std::vector<QVariant> r = StoredRow(
            QStringLiteral("select Id, Relatorio from tipoexame order by rowid limit 1 offset %1")
                .arg(row));
        return {r.at(0).toString(), r.at(1).toString()};
    }
    // The stored row of the exam that is current in TableEco (one exam per
    // patient and day in these tests).
    std::vector<QVariant> StoredCurrentExam(const QString& columns) const {
        return StoredRow(
            QStringLiteral("select %1 from eco where CodigoPaciente = %2 and DataExame = '%3'")
                .arg(columns)
                .arg(DataModule1->TableEcoCodigoPaciente->AsInteger())
                .arg(DateToIso(DataModule1->TableEcoDataExame->AsDateTime())));
    }
    // The table name is pasted into the SQL unchanged, so it must be a plain table name known to
    // the database.
    int StoredCount(const QString& table) const {
        return Stored(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }

    // The Eco1 field of the exams table holds the report text that the templates fill.
    static QString ReportText() { return DataModule1->TableEcoEco1->AsString(); }
};

// The group boxes stack with no gap: the first spans y 0 to 60, the second starts at 61 with
// height 68, so the inner page control starts at 61 + 68 = 129 and takes the rest of the page
// height. All three span the full page width.
TEST_F(EntryPageTest, BoxesAndPageFillThePatientsPageFromTopToBottom) {
    QWidget* page = Form()->TabSheet1;
    EXPECT_EQ(Form()->GroupBox1->title(), QStringLiteral("Informação Pessoal"));
    EXPECT_EQ(Form()->GroupBox2->title(), QStringLiteral("Informação Clínica"));
    EXPECT_EQ(Form()->GroupBox1->geometry(), QRect(0, 0, page->width(), 61));
    EXPECT_EQ(Form()->GroupBox2->geometry(), QRect(0, 61, page->width(), 68));
    EXPECT_EQ(Form()->PageControl2->geometry(), QRect(0, 129, page->width(), page->height() - 129));
    EXPECT_EQ(Form()->GroupBox1->palette().color(QPalette::Window), kSilver);
    EXPECT_TRUE(Form()->GroupBox1->autoFillBackground());
    EXPECT_FALSE(Form()->GroupBox2->autoFillBackground());

    // The inner tab widget has just the report tab, with tabs on the left. Neither it nor its tab
    // bar takes focus, so Tab never stops on them.
    QTabWidget* inner = Form()->PageControl2;
    ASSERT_EQ(inner->count(), 1);
    EXPECT_EQ(inner->widget(0), Form()->TabSheet7);
    EXPECT_EQ(inner->tabText(0), QStringLiteral("Relatório"));
    EXPECT_EQ(inner->tabPosition(), QTabWidget::West);
    EXPECT_EQ(inner->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(inner->tabBar()->focusPolicy(), Qt::NoFocus);

    // Each caption is checked for its exact text, its text colour and its visibility; the "Dados
    // do Exame" label alone is grey.
    struct Text {
        QLabel* label;
        const char* text;
        QColor color;
    } texts[] = {
        {Form()->StaticText1, "Nome", kBlack},
        {Form()->StaticText3, "Data Nasc.", kBlack},
        {Form()->Label5, "Dados do Exame", {128, 128, 128}},
        {Form()->StaticText4, "Idade", kBlack},
        {Form()->StaticText9, "meses", kBlack},
        {Form()->StaticText5, "Peso", kBlack},
        {Form()->StaticText7, "G.", kBlack},
        {Form()->StaticText6, "Altura", kBlack},
        {Form()->StaticText8, "Cm.", kBlack},
        {Form()->StaticText10, "Dt. Exame:", kBlack},
        {Form()->StaticText28, "Tipo:", kBlack},
        {Form()->Label71, "x", kRed},
        {Form()->Label63, "exames do paciente seleccionado", kBlack},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(t.label->text(), QString::fromUtf8(t.text));
        EXPECT_EQ(t.label->palette().color(QPalette::WindowText), t.color);
        EXPECT_TRUE(t.label->isVisible());
        // Every one-line caption is whole inside its box.
        if (!t.label->wordWrap()) {
            // The width is measured in the label's own font; wrapped labels are skipped, because
            // their text may span several lines (Label5 wraps inside 43 by 41 pixels).
            EXPECT_GE(t.label->width(), t.label->fontMetrics().horizontalAdvance(t.label->text()))
                << t.label->width();
        }
    }
    EXPECT_TRUE(Form()->Label5->wordWrap());
    EXPECT_EQ(Form()->Label5->size(), QSize(43, 41));
    EXPECT_EQ(Form()->Label71->size(), QSize(10, 13));
    // The Tag value is read as a dynamic Qt property, and the hint through the Hints helper rather
    // than the tooltip directly.
    EXPECT_EQ(Form()->Label71->property("Tag").toInt(), 10071);
    EXPECT_EQ(HintOf(Form()->Label71), QStringLiteral("apagar médico"));
    EXPECT_EQ(Form()->Label63->width(), 305);
    EXPECT_TRUE(Form()->Label63->font().bold());
    EXPECT_EQ(Form()->Label63->palette().color(QPalette::Window), kSilver);
    EXPECT_EQ(Form()->Label63->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Form()->Bevel23->size(), QSize(310, 45));
    // The bevel frames both the exam list caption and the exams navigator, so moving either one
    // outside it fails here.
    EXPECT_TRUE(Form()->Bevel23->geometry().contains(Form()->Label63->geometry()));
    EXPECT_TRUE(Form()->Bevel23->geometry().contains(Form()->DBNavigator2->geometry()));

    // The three unit captions use the small family. QFontInfo reports the pixel size of the font
    // actually resolved, so a size the system cannot supply shows up here.
    struct Unit {
        QLabel* label;
        int pixels;
    } units[] = {{Form()->StaticText9, 9}, {Form()->StaticText7, 8}, {Form()->StaticText8, 8}};
    for (const Unit& u : units) {
        SCOPED_TRACE(u.label->text().toStdString());
        EXPECT_EQ(u.label->font().family(), QStringLiteral("Small Fonts"));
        EXPECT_EQ(QFontInfo(u.label->font()).pixelSize(), u.pixels);
    }
}

TEST_F(EntryPageTest, TheBoxesAreFilledWithTheirOwnColourInside) {
    // Points inside each box's frame where no control lies.
    const struct {
        QGroupBox* box;
        QPoint at;
        QColor color;
    } boxes[] = {
        {Form()->GroupBox1, {Form()->GroupBox1->width() - 20, 40}, kSilver},
        {Form()->GroupBox2,
         {Form()->GroupBox2->width() - 4 -
              (Form()->GroupBox2->width() - Form()->Bevel23->geometry().right()) / 2,
          50},
         Form()->palette().color(QPalette::Window)},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box->objectName().toStdString());
        // Requiring no child at the point makes the sampled pixel the box's own background. If a
        // control ever moves there, the test stops instead of comparing the control's colour.
        ASSERT_EQ(b.box->childAt(b.at), nullptr);
        // The second box does not fill its background (checked above), so it shows the form's
        // window colour; the first fills with silver.
        EXPECT_EQ(b.box->grab().toImage().pixelColor(b.at), b.color);
    }
}

// Alt with Z or 2 matches no menu accelerator. The patient name edit, the weight edit and the
// report editor must each ignore it: no text change, no state change on their table, no modified
// flag and no dialog.
TEST_F(EntryPageTest, AnAltKeyThatIsNoMenuKeyTypesNothing) {
    GoToPatient(QStringLiteral("BEATRIZ SOFIA MONTEIRO LIMA"));
    Press(Form()->DBNavigator2, nbEdit);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsEdit);
    const struct {
        QWidget* control;
        std::function<QString()> text;
        TTable* table;
        TDataSetState state;
    } controls[] = {
        {Form()->DBEdit1, [] { return Form()->DBEdit1->text(); }, TablePac(),
         TDataSetState::dsBrowse},
        {Form()->DBEdit5, [] { return Form()->DBEdit5->text(); }, TableEco(),
         TDataSetState::dsEdit},
        {Form()->Editor, [] { return Form()->Editor->toPlainText(); }, TableEco(),
         TDataSetState::dsEdit},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        c.control->setFocus(Qt::OtherFocusReason);
        const QString before = c.text();
        QTest::keyClick(c.control, Qt::Key_Z, Qt::AltModifier);
        QTest::keyClick(c.control, Qt::Key_2, Qt::AltModifier);
        EXPECT_EQ(c.text(), before);
        EXPECT_EQ(c.table->State(), c.state);
        EXPECT_EQ(c.table->Modified(), false);
    }
    EXPECT_TRUE(dialogs->Boxes().empty());
}

// The birth date is stored with a time, so its text is wider than the edit. A cursor at position 0
// keeps the date part in view. This is checked on load, after leaving the edit with Tab, and after
// the record is reloaded by navigation.
TEST_F(EntryPageTest, ABirthDateWithATimeShowsItsDateWhileTheEditHasNoFocus) {
    GoToPatient(QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA"));
    TDBEdit* birth = Form()->DBEdit3;
    ASSERT_TRUE(birth->text().endsWith(QStringLiteral("03:25:00"))) << birth->text().toStdString();
    // Precondition: if the text fitted, the cursor position would not decide what is visible and
    // the test would prove nothing.
    ASSERT_GT(birth->fontMetrics().horizontalAdvance(birth->text()), birth->width());
    EXPECT_EQ(birth->cursorPosition(), 0);
    // Into the edit and out again with Tab.
    Type(birth, QString());
    QTest::keyClick(birth, Qt::Key_Tab);
    ASSERT_FALSE(birth->hasFocus());
    EXPECT_EQ(birth->cursorPosition(), 0);
    // Another patient with a time of birth, reached from the toolbar.
    Press(Form()->DBNavigator1, nbNext);
    Press(Form()->DBNavigator1, nbPrior);
    EXPECT_EQ(birth->cursorPosition(), 0);
}

// Every edit and lookup here is 21 pixels high; only the width, the bound field and the background
// colour differ from row to row.
TEST_F(EntryPageTest, ControlsAreBoundSizedAndColouredAsTheirRoles) {
    struct Edit {
        TDBEdit* edit;
        TField* field;
        int width;
        QColor color;
    } edits[] = {
        {Form()->DBEdit1, DataModule1->TablePacNOME, 348, kWhite},
        {Form()->DBEdit3, DataModule1->TablePacDNASC, 62, kWhite},
        {Form()->DBEdit4, DataModule1->TableEcoIdade, 32, kWhite},
        {Form()->DBEdit5, DataModule1->TableEcoPeso, 47, kWhite},
        {Form()->DBEdit6, DataModule1->TableEcoAltura, 25, kWhite},
        {Form()->DBEdit8, DataModule1->TableEcoDataExame, 65, kLightYellow},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.edit->objectName().toStdString());
        EXPECT_EQ(e.edit->Field(), e.field);
        EXPECT_EQ(e.edit->size(), QSize(e.width, 21));
        EXPECT_EQ(e.edit->Color(), e.color);
        EXPECT_EQ(e.edit->FontColor(), kBlack);
    }
    // Name edit uppercases what is typed (shown in the insert test below with "ana" becoming
    // "ANA").
    EXPECT_EQ(Form()->DBEdit1->CharCase(), TEditCharCase::ecUpperCase);

    struct Lookup {
        TDBLookupComboBox* list;
        TField* field;
        TDataSource* listSource;
        const char* keyField;
        const char* listField;
        int width;
        QColor color;
    } lookups[] = {
        {Form()->DBLookupComboBox1, DataModule1->TableEcoExecutor, DataModule1->DataSourceMed,
         "CODIGO", "NOME", 193, kLightYellow},
        {Form()->DBLookupComboBox2, DataModule1->TableEcoModoD, DataModule1->DataSourceTipoEx, "Id",
         "Tipo", 265, kYellow},
    };
    // Each lookup is checked for its data field, the source of its list, the key and display field
    // names, its size and its colours.
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.list->objectName().toStdString());
        EXPECT_EQ(l.list->Field(), l.field);
        EXPECT_EQ(l.list->ListSource(), l.listSource);
        EXPECT_EQ(l.list->KeyField(), QString::fromLatin1(l.keyField));
        EXPECT_EQ(l.list->ListField(), QString::fromLatin1(l.listField));
        EXPECT_EQ(l.list->size(), QSize(l.width, 21));
        EXPECT_EQ(l.list->Color(), l.color);
        EXPECT_EQ(l.list->FontColor(), kBlack);
    }
}

// The hints array is indexed by the button enum's value, so its ten entries must follow that
// enum's order: first, prior, next, last, insert, delete, edit, post, cancel, refresh. Hints are
// set even for hidden buttons.
TEST_F(EntryPageTest, NavigatorsWithTheirPlacesButtonsAndHints) {
    struct Navigator {
        TDBNavigator* navigator;
        TDataSource* source;
        QSize size;
        TNavButtonSet visible;
        const char* entity;
        const char* hints[kNavigateButtonCount];
    } navigators[] = {
        {Form()->DBNavigator1,
         DataModule1->DataSourcePac,
         {273, 36},
         {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbPost, nbCancel},
         "Paciente",
         {"Primeiro Paciente", "Paciente Anterior", "Próximo Paciente", "Último Paciente",
          "Novo Paciente", "Apagar Paciente", "Editar Paciente", "Gravar Paciente",
          "Cancelar Paciente", "Actualizar Pacientes"}},
        {Form()->DBNavigator2,
         DataModule1->DataSourceEco,
         {308, 26},
         {nbPrior, nbNext, nbInsert, nbDelete, nbEdit, nbPost, nbCancel},
         "Exame",
         {"Primeiro Exame", "Exame Anterior", "Próximo Exame", "Último Exame", "Novo Exame",
          "Apagar Exame", "Editar Exame", "Gravar Exame", "Cancelar Exame", "Actualizar Exame"}},
    };
    for (const Navigator& n : navigators) {
        SCOPED_TRACE(n.entity);
        EXPECT_EQ(n.navigator->DataSource(), n.source);
        EXPECT_EQ(n.navigator->size(), n.size);
        EXPECT_TRUE(n.navigator->Flat());
        EXPECT_TRUE(n.navigator->VisibleButtons() == n.visible);
        for (int i = 0; i < kNavigateButtonCount; ++i) {
            const auto button = static_cast<TNavigateBtn>(i);
            EXPECT_EQ(n.navigator->HintOf(button), QString::fromUtf8(n.hints[i])) << i;
            // For each of the ten buttons, visibility must match membership in the visible set, so
            // a hidden button that shows up fails too.
            EXPECT_EQ(n.navigator->Button(button)->isVisible(), n.visible.Contains(button)) << i;
        }
    }
    // The patients navigator ends the toolbar, after the last divider, whole.
    QWidget* bar = Form()->ToolBar1;
    QWidget* navigator = Form()->DBNavigator1;
    EXPECT_EQ(navigator->parentWidget(), bar);
    EXPECT_TRUE(navigator->isVisible());
    // QRect::right is x + width - 1, so a right edge of at most width - 1 means the navigator ends
    // inside the bar.
    EXPECT_GT(navigator->x(), Form()->ToolButton7->geometry().right());
    EXPECT_LE(navigator->geometry().right(), bar->width() - 1);

    // Every other visible direct child of the toolbar must end before the navigator starts, so
    // nothing overlaps it.
    for (QWidget* item : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (item != navigator && item->isVisible()) {
            EXPECT_LT(item->geometry().right(), navigator->x()) << item->objectName().toStdString();
        }

    // Pointing at a button shows its hint in the status line.
    QTest::mouseMove(Form()->DBNavigator2->Button(nbInsert));
    EXPECT_EQ(Form()->StatusPanel0->text(), QStringLiteral("Novo Exame"));
    QTest::mouseMove(Form()->DBNavigator1->Button(nbLast));
    EXPECT_EQ(Form()->StatusPanel0->text(), QStringLiteral("Último Paciente"));
}

// Tab visits birth date, weight, height, exam date, doctors and types. The age edit is left out of
// the chain, but it still takes focus on a click.
TEST_F(EntryPageTest, TabGoesThroughThePatientThenTheExamSkippingTheAge) {
    Form()->DBEdit1->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(Form()->DBEdit1->hasFocus());
    const std::vector<QWidget*> order = {Form()->DBEdit3,           Form()->DBEdit5,
                                         Form()->DBEdit6,           Form()->DBEdit8,
                                         Form()->DBLookupComboBox1, Form()->DBLookupComboBox2};
    for (QWidget* expected : order) {
        // Each Tab goes to whatever widget holds focus now, so a missing or extra stop shows as a
        // mismatch at that step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
    // The age edit still takes a click.
    QTest::mouseClick(Form()->DBEdit4, Qt::LeftButton);
    EXPECT_TRUE(Form()->DBEdit4->hasFocus());
}

// A new exam has a null report, so choosing type row 1 fills the type and copies its template
// without a question. The types table also moves to the chosen type.
TEST_F(EntryPageTest, ANewExamTakesTheChosenTypesTemplateWithoutAQuestion) {
    GoToPatient(QStringLiteral("MATILDE D'ALMEIDA RIBEIRO"));
    Press(Form()->DBNavigator2, nbInsert);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsInsert);
    ASSERT_TRUE(DataModule1->TableEcoEco1->IsNull());

    Choose(Form()->DBLookupComboBox2, 1);
    const ExamType chosen = StoredType(1);
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(DataModule1->TableEcoModoD->AsString(), chosen.id);
    EXPECT_EQ(ReportText(), chosen.relatorio);
    EXPECT_EQ(DataModule1->TableTipoExId->AsString(), chosen.id);

    // After posting, the stored type and report are read back and compared character for character
    // with the stored template.
    Press(Form()->DBNavigator2, nbPost);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    const std::vector<QVariant> stored = StoredCurrentExam(QStringLiteral("ModoD, Eco1"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].toString(), chosen.id);
    // Copied character for character: plain text, not Rich Text Format.
    EXPECT_EQ(stored[1].toString(), chosen.relatorio);
}

TEST_F(EntryPageTest, AnExamWithAReportAsksBeforeItsTemplateReplacesIt) {
    // Both answers start from an existing exam with a report, choosing a type other than the
    // current one: row 0 for Yes and row 2 for No.
    for (TModalResult answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        GoToPatient(QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA"));
        Press(Form()->DBNavigator2, nbEdit);
        ASSERT_EQ(TableEco()->State(), TDataSetState::dsEdit);
        const QString report = ReportText();
        ASSERT_FALSE(report.isEmpty());
        const ExamType chosen = StoredType(answer == mrYes ? 0 : 2);
        ASSERT_NE(DataModule1->TableEcoModoD->AsString(), chosen.id);

        // The answer is scripted before Choose because the question is modal and comes up during
        // the choice; clearing first makes the single expected box the only record.
        dialogs->Clear();
        dialogs->Answer(answer);
        Choose(Form()->DBLookupComboBox2, answer == mrYes ? 0 : 2);
        ASSERT_EQ(dialogs->Boxes().size(), 1u);
        const ScriptedDialogs::Record& box = dialogs->Boxes().front();
        EXPECT_EQ(box.text, kOverwriteQuestion);
        EXPECT_EQ(box.caption, QStringLiteral("Confirm"));
        EXPECT_EQ(box.icon, DialogIcon::Question);
        // The buttons must be exactly Yes then No, with ampersand accelerators in their captions.
        EXPECT_EQ(box.buttons, (std::vector<TMsgDlgBtn>{mbYes, mbNo}));
        EXPECT_EQ(DialogService::ButtonCaption(mbYes), QStringLiteral("&Yes"));
        EXPECT_EQ(DialogService::ButtonCaption(mbNo), QStringLiteral("&No"));

        // The chosen type is stored whatever the answer.
        EXPECT_EQ(DataModule1->TableEcoModoD->AsString(), chosen.id);
        // Only a Yes replaces the report with the template; a No keeps the report that was there.
        EXPECT_EQ(ReportText(), answer == mrYes ? chosen.relatorio : report);
        Press(Form()->DBNavigator2, nbPost);
        const std::vector<QVariant> stored = StoredCurrentExam(QStringLiteral("ModoD, Eco1"));
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].toString(), chosen.id);
        EXPECT_EQ(stored[1].toString(), answer == mrYes ? chosen.relatorio : report);
    }
}

// Closing the list without a choice stores no type, but its close-up still
// fills the report, from the type last highlighted.
TEST_F(EntryPageTest, ClosingWithoutAChoiceAsksAndFillsFromTheLastHighlightedType) {
    // Each case opens the list, moves the highlight two rows up, then closes without choosing, by
    // Escape or by a second click on the box.
    struct Case {
        const char* name;
        bool escape; // else a second click on the list's box
        TModalResult answer;
    } cases[] = {
        {"Escape, Yes", true, mrYes},
        {"Escape, No", true, mrNo},
        {"click on the box, Yes", false, mrYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoToPatient(QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));
        GoToExam(0);
        Press(Form()->DBNavigator2, nbEdit);
        ASSERT_EQ(TableEco()->State(), TDataSetState::dsEdit);
        const QString report = ReportText();
        const QString type = DataModule1->TableEcoModoD->AsString();
        TDBLookupComboBox* list = Form()->DBLookupComboBox2;

        dialogs->Clear();
        dialogs->Answer(c.answer);
        OpenList(list);
        const int start = list->HighlightedRow();
        // Two Up presses need the start row to be at least 2, so the highlight stays inside the
        // list.
        ASSERT_GE(start, 2);
        QTest::keyClick(list->PopupList(), Qt::Key_Up);
        QTest::keyClick(list->PopupList(), Qt::Key_Up);
        ASSERT_EQ(list->HighlightedRow(), start - 2);
        if (c.escape)
            QTest::keyClick(list->PopupList(), Qt::Key_Escape);
        else
            QTest::mouseClick(list, Qt::LeftButton);
        ASSERT_FALSE(list->ListVisible());

        const ExamType highlighted = StoredType(start - 2);
        // Closing asks the question once. The exam keeps its old type and the combo its old key,
        // yet the types table rests on the highlighted row, and on Yes the report takes that row's
        // template.
        ASSERT_EQ(dialogs->Texts(), std::vector<QString>{kOverwriteQuestion});
        EXPECT_EQ(DataModule1->TableEcoModoD->AsString(), type);
        EXPECT_EQ(list->KeyValue().toString(), type);
        EXPECT_EQ(DataModule1->TableTipoExId->AsString(), highlighted.id);
        EXPECT_EQ(ReportText(), c.answer == mrYes ? highlighted.relatorio : report);
        // Cancel drops the edit, so the next case starts from the stored exam again.
        Press(Form()->DBNavigator2, nbCancel);
    }
}

// Insert then Post gives this patient a stored exam with a null report, the "empty report" case
// below.
TEST_F(EntryPageTest, ATypeChosenInBrowseModeIsNotStoredAndTheTemplateIsRefused) {
    // A stored exam with an empty report, and a stored exam with one.
    GoToPatient(QStringLiteral("GONÇALO DINIS VIEIRA MOTA"));
    Press(Form()->DBNavigator2, nbInsert);
    Press(Form()->DBNavigator2, nbPost);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    ASSERT_TRUE(DataModule1->TableEcoEco1->IsNull());

    struct Case {
        const char* name;
        const char* patient;
        TModalResult answer;
        bool asks;
        bool refused;
    } cases[] = {
        {"empty report", "GONÇALO DINIS VIEIRA MOTA", mrNone, false, true},
        {"report, Yes", "DUARTE FILIPE AZEVEDO ROCHA", mrYes, true, true},
        {"report, No", "DUARTE FILIPE AZEVEDO ROCHA", mrNo, true, false},
    };
    // Outside edit mode, choosing type row 2 never stores it. An empty report is refused with an
    // error at once. A report asks first: Yes leads to the refusal, No ends with no error. In
    // every case the type, the report and the combo's key are back as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoToPatient(QString::fromUtf8(c.patient));
        ASSERT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
        const QVariant type = DataModule1->TableEcoModoD->Value();
        const QVariant report = DataModule1->TableEcoEco1->Value();
        dialogs->Clear();
        // No answer is scripted for the empty report, since no question is expected there.
        if (c.answer != mrNone)
            dialogs->Answer(c.answer);
        Choose(Form()->DBLookupComboBox2, 2);

        // The kinds are collected in order, so a question must come before the error, not after.
        std::vector<DialogKind> kinds;
        for (const ScriptedDialogs::Record& box : dialogs->Boxes())
            kinds.push_back(box.kind);
        std::vector<DialogKind> expected;
        if (c.asks)
            expected.push_back(DialogKind::MessageDlg);
        if (c.refused)
            expected.push_back(DialogKind::Error);
        ASSERT_EQ(kinds, expected);
        if (c.refused) {
            EXPECT_TRUE(dialogs->Boxes().back().text.contains(kNotEditing))
                << dialogs->Boxes().back().text.toStdString();
        }
        EXPECT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
        EXPECT_EQ(DataModule1->TableEcoModoD->Value(), type);
        EXPECT_EQ(DataModule1->TableEcoEco1->Value(), report);
        EXPECT_EQ(Form()->DBLookupComboBox2->KeyValue(), type);
    }
}

// The type starts at row 0, so Down on the closed list must store row 1's type, with no popup, no
// question and the report unchanged. Focus reaches the list by Tab from the doctors list.
TEST_F(EntryPageTest, TheDownArrowOnTheClosedListStoresTheNextTypeAndLeavesTheReport) {
    GoToPatient(QStringLiteral("MARIA LEONOR TAVARES CUNHA"));
    GoToExam(0);
    Press(Form()->DBNavigator2, nbEdit);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsEdit);
    const QString report = ReportText();
    ASSERT_EQ(DataModule1->TableEcoModoD->AsString(), StoredType(0).id);

    Form()->DBLookupComboBox1->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Form()->DBLookupComboBox1, Qt::Key_Tab);
    ASSERT_TRUE(Form()->DBLookupComboBox2->hasFocus());
    QTest::keyClick(Form()->DBLookupComboBox2, Qt::Key_Down);

    EXPECT_FALSE(Form()->DBLookupComboBox2->ListVisible());
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(DataModule1->TableEcoModoD->AsString(), StoredType(1).id);
    EXPECT_EQ(ReportText(), report);
}

// The X label clears the doctor. In browse it shows a message and keeps both the value and the
// shown name. In edit it clears silently, and the null doctor is what gets stored.
TEST_F(EntryPageTest, TheXClearsTheExaminingDoctorOnlyInEditOrInsert) {
    GoToPatient(QStringLiteral("MARIA LEONOR TAVARES CUNHA"));
    GoToExam(0);
    TDBLookupComboBox* doctors = Form()->DBLookupComboBox1;
    const QVariant doctor = DataModule1->TableEcoExecutor->Value();
    ASSERT_FALSE(doctors->Text().isEmpty());

    QTest::mouseClick(Form()->Label71, Qt::LeftButton);
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes().front().kind, DialogKind::Message);
    EXPECT_EQ(dialogs->Boxes().front().text, kOnlyInEditOrInsert);
    EXPECT_EQ(DataModule1->TableEcoExecutor->Value(), doctor);
    EXPECT_FALSE(doctors->Text().isEmpty());

    dialogs->Clear();
    Press(Form()->DBNavigator2, nbEdit);
    QTest::mouseClick(Form()->Label71, Qt::LeftButton);
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_TRUE(DataModule1->TableEcoExecutor->IsNull());
    EXPECT_TRUE(doctors->Text().isEmpty());
    Press(Form()->DBNavigator2, nbPost);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    const std::vector<QVariant> stored = StoredCurrentExam(QStringLiteral("Executor"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].isNull());
}

// Each case types a value the field refuses. The error comes once, the stored value stays, and the
// edit keeps focus with the whole typed text selected. Escape then restores the field's text, and
// Tab moves on with no new box.
TEST_F(EntryPageTest, ARefusedValueKeepsTheTypedTextSelectedAndTheFocus) {
    // A user's own settings: a no-break space groups the weight's thousands.
    SetFormatSettings(SystemFormatSettings("pt_PT.UTF-8"));
    GoToPatient(QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA"));
    const QString birth = DataModule1->TablePacDNASC->AsString();
    // Under these settings the weight 3350 shows as "3", a no-break space, then "350", as the next
    // assertion requires.
    const QString nbsp(QChar(0x00A0));
    ASSERT_EQ(Form()->DBEdit5->text(), QStringLiteral("3") + nbsp + QStringLiteral("350"));
    struct Case {
        TDBEdit* edit;
        std::function<void()> type;
        QString typed;
        QString error;
        TField* field;
        QString stored;
    } cases[] = {
        {Form()->DBEdit3, [] { Retype(Form()->DBEdit3, QStringLiteral("31/02/2025")); },
         QStringLiteral("31/02/2025"), QStringLiteral("'31/02/2025' is not a valid date"),
         DataModule1->TablePacDNASC, birth},
        // The offered weight keeps its separator: 3 350 changed to 3 600.
        {Form()->DBEdit5,
         [] {
             Press(Form()->DBNavigator2, nbEdit); // the exams start no edit by themselves
             // An empty Type only enters the edit; End and three Backspaces then remove "350",
             // leaving "3" and the no-break space before "600" is typed.
             Type(Form()->DBEdit5, QString());
             QTest::keyClick(Form()->DBEdit5, Qt::Key_End);
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(Form()->DBEdit5, Qt::Key_Backspace);
             QTest::keyClicks(Form()->DBEdit5, QStringLiteral("600"));
         },
         QStringLiteral("3") + nbsp + QStringLiteral("600"),
         QStringLiteral("'3") + nbsp + QStringLiteral("600' is not a valid integer value"),
         DataModule1->TableEcoPeso, QStringLiteral("3350")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        // The count is taken first so each case checks for exactly one new box, whatever earlier
        // cases left.
        const std::size_t boxes = dialogs->Boxes().size();
        c.type();
        ASSERT_EQ(c.edit->text(), c.typed);
        QTest::keyClick(c.edit, Qt::Key_Tab);
        ASSERT_EQ(dialogs->Boxes().size(), boxes + 1);
        EXPECT_EQ(dialogs->Boxes().back().text, c.error);
        EXPECT_EQ(c.field->AsString(), c.stored);
        // qWaitFor polls, processing events, until the focus is back or its default timeout runs
        // out, since the focus can return after the key event has been handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.edit->hasFocus(); }));
        EXPECT_EQ(c.edit->text(), c.typed);
        EXPECT_EQ(c.edit->selectedText(), c.typed);
        // Corrected, it is stored and the focus moves on.
        QTest::keyClick(c.edit, Qt::Key_Escape);
        EXPECT_EQ(c.edit->text(), c.field->Text());
        QTest::keyClick(c.edit, Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !c.edit->hasFocus(); }));
        EXPECT_EQ(dialogs->Boxes().size(), boxes + 1);
    }
    // Both rows are still being edited.
    EXPECT_EQ(TablePac()->State(), TDataSetState::dsEdit);
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsEdit);
}

// For each number edit, the typed "1a2,B-" keeps "12-": the letters and the comma are refused with
// one beep each, three in all. A trailing minus or plus is accepted while typing, and after
// removing it Return stores 12.
TEST_F(EntryPageTest, NumberEditsRefuseLettersWithABeep) {
    GoToPatient(QStringLiteral("GONÇALO DINIS VIEIRA MOTA"));
    Press(Form()->DBNavigator2, nbInsert);
    struct Case {
        TDBEdit* edit;
        TField* field;
    } cases[] = {{Form()->DBEdit4, DataModule1->TableEcoIdade},
                 {Form()->DBEdit5, DataModule1->TableEcoPeso},
                 {Form()->DBEdit6, DataModule1->TableEcoAltura}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        const int beeps = dialogs->Beeps();
        Retype(c.edit, QStringLiteral("1a2,B-"));
        EXPECT_EQ(c.edit->text(), QStringLiteral("12-"));
        EXPECT_EQ(dialogs->Beeps() - beeps, 3);
        QTest::keyClick(c.edit, Qt::Key_Backspace);
        QTest::keyClicks(c.edit, QStringLiteral("+"));
        EXPECT_EQ(c.edit->text(), QStringLiteral("12+"));
        QTest::keyClick(c.edit, Qt::Key_Backspace);
        QTest::keyClick(c.edit, Qt::Key_Return);
        EXPECT_EQ(c.field->AsInteger(), 12);
    }
}

// Only the exam date edit turns white with navy text on focus and goes back on leaving. The types
// list stays yellow on black whether focused or not, and the weight edit keeps its colours.
TEST_F(EntryPageTest, OnlyTheExamDateEditChangesColourWithTheFocus) {
    TDBEdit* date = Form()->DBEdit8;
    TDBLookupComboBox* types = Form()->DBLookupComboBox2;
    ASSERT_EQ(date->Color(), kLightYellow);

    QTest::mouseClick(date, Qt::LeftButton);
    ASSERT_TRUE(date->hasFocus());
    EXPECT_EQ(date->Color(), kWhite);
    EXPECT_EQ(date->FontColor(), kNavy);

    // Leaving for the doctors list, then passing through the types list.
    QTest::keyClick(date, Qt::Key_Tab);
    ASSERT_TRUE(Form()->DBLookupComboBox1->hasFocus());
    EXPECT_EQ(date->Color(), kLightYellow);
    EXPECT_EQ(date->FontColor(), kBlack);
    QTest::keyClick(Form()->DBLookupComboBox1, Qt::Key_Tab);
    ASSERT_TRUE(types->hasFocus());
    EXPECT_EQ(types->Color(), kYellow);
    EXPECT_EQ(types->FontColor(), kBlack);
    QTest::mouseClick(Form()->DBEdit5, Qt::LeftButton);
    ASSERT_FALSE(types->hasFocus());
    EXPECT_EQ(types->Color(), kYellow);
    EXPECT_EQ(types->FontColor(), kBlack);

    // The other edits keep their colours with the focus.
    EXPECT_EQ(Form()->DBEdit5->Color(), kWhite);
    EXPECT_EQ(Form()->DBEdit5->FontColor(), kBlack);
}

// Inserting a patient while the exam date holds focus moves focus to the empty name edit, with no
// dialog. The new patient has no exams, so the exam controls go blank.
TEST_F(EntryPageTest, PatientInsertOnThePatientsPageFocusesTheNameEdit) {
    GoToPatient(QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));
    ASSERT_FALSE(TableEco()->IsEmpty());
    Form()->DBEdit8->setFocus(Qt::OtherFocusReason);

    Press(Form()->DBNavigator1, nbInsert);
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(TablePac()->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(Form()->DBEdit1->hasFocus());
    EXPECT_TRUE(Form()->DBEdit1->text().isEmpty());
    EXPECT_TRUE(TableEco()->IsEmpty());
    EXPECT_TRUE(Form()->DBEdit8->text().isEmpty());
    EXPECT_TRUE(Form()->DBLookupComboBox2->Text().isEmpty());

    // The name is typed in capitals.
    QTest::keyClicks(Form()->DBEdit1, QStringLiteral("ana"));
    EXPECT_EQ(Form()->DBEdit1->text(), QStringLiteral("ANA"));
}

// On the second tab of the outer page control the name edit is hidden, so focusing it fails with
// an error box. The patient insert has already begun, so the table is still in insert.
TEST_F(EntryPageTest, PatientInsertOnTheTemplatesPageCannotFocusTheNameEdit) {
    QTabBar* tabs = Form()->PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(Form()->PageControl1->currentWidget(), Form()->TabSheet2);

    Press(Form()->DBNavigator1, nbInsert);
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes().front().kind, DialogKind::Error);
    EXPECT_EQ(dialogs->Boxes().front().text,
              QStringLiteral("Cannot focus a disabled or invisible window"));
    EXPECT_EQ(TablePac()->State(), TDataSetState::dsInsert);
    EXPECT_FALSE(Form()->DBEdit1->hasFocus());
}

// The exam shown now has an active doctor, and the doctors table sits on that doctor. The year-old
// exam keeps a doctor code, but the list shows no name and the doctors table does not move.
TEST_F(EntryPageTest, AnInactiveDoctorShowsNoNameAndLeavesTheDoctorsTableWhereItStood) {
    GoToPatient(QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));
    GoToExam(0);
    TDBLookupComboBox* doctors = Form()->DBLookupComboBox1;
    ASSERT_FALSE(doctors->Text().isEmpty());
    const QVariant shownDoctor = DataModule1->TableMedCODIGO->Value();
    ASSERT_EQ(shownDoctor, DataModule1->TableEcoExecutor->Value());

    // The exam of a year ago was made by a doctor no longer active.
    const int current = TableEco()->CurrentIndex();
    // The direction is picked from the current index so the move stays within this patient's two
    // exams.
    Press(Form()->DBNavigator2, current == 0 ? nbNext : nbPrior);
    ASSERT_EQ(DataModule1->TableEcoDataExame->AsDateTime(), env.Today() - 365);
    ASSERT_FALSE(DataModule1->TableEcoExecutor->IsNull());
    EXPECT_TRUE(doctors->Text().isEmpty());
    EXPECT_EQ(DataModule1->TableMedCODIGO->Value(), shownDoctor);
}

// Ctrl+E from the name edit inserts an exam with the patient's code, today's date and a computed
// age. The expected ages 97, 7 and 9 for 2962, 214 and 292 days agree with counting whole months,
// the unit the caption beside the age edit shows.
TEST_F(EntryPageTest, NovoExameInsertsThroughTheExamsNavigatorOnlyWhileItsTableIsOpen) {
    GoToPatient(QStringLiteral("GONÇALO DINIS VIEIRA MOTA"));
    ASSERT_TRUE(TableEco()->IsEmpty());
    Form()->DBEdit1->setFocus(Qt::OtherFocusReason);
    QTest::keySequence(Form()->DBEdit1, QKeySequence(Qt::CTRL | Qt::Key_E));
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsInsert);
    EXPECT_EQ(DataModule1->TableEcoCodigoPaciente->AsInteger(),
              DataModule1->TablePacCODIGO->AsInteger());
    EXPECT_EQ(DataModule1->TableEcoDataExame->AsDateTime(), env.Today());
    // Born 2962 days before today.
    EXPECT_EQ(DataModule1->TableEcoIdade->AsInteger(), 97);
    EXPECT_EQ(Form()->DBEdit4->text(), DataModule1->TableEcoIdade->AsString());
    EXPECT_TRUE(Form()->DBNavigator2->Button(nbPost)->isEnabled());
    Press(Form()->DBNavigator2, nbCancel);

    // With the exam table closed, the menu action does nothing: the table stays closed and no
    // dialog appears.
    TableEco()->Close();
    Form()->NovoExame1->trigger();
    EXPECT_FALSE(TableEco()->Active());
    EXPECT_TRUE(dialogs->Boxes().empty());
}

// With no exams, Edit is enabled and Delete is not. Pressing Edit starts an insert dated today,
// after which Insert is enabled and Edit is not.
TEST_F(EntryPageTest, TheExamsEditButtonOfAPatientWithoutExamsInsertsOne) {
    GoToPatient(QStringLiteral("GONÇALO DINIS VIEIRA MOTA"));
    ASSERT_TRUE(TableEco()->IsEmpty());
    TDBNavigator* exams = Form()->DBNavigator2;
    EXPECT_TRUE(exams->Button(nbEdit)->isEnabled());
    EXPECT_FALSE(exams->Button(nbDelete)->isEnabled());
    Press(exams, nbEdit);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsInsert);
    EXPECT_EQ(DataModule1->TableEcoDataExame->AsDateTime(), env.Today());
    EXPECT_TRUE(exams->Button(nbInsert)->isEnabled());
    EXPECT_FALSE(exams->Button(nbEdit)->isEnabled());
    EXPECT_TRUE(dialogs->Boxes().empty());
}

// An exam 62 days old is refused with a message and stays in browse, while yesterday's exam enters
// edit. Inserting an exam for a new patient first stores the patient, so the exam takes the
// patient number just stored.
TEST_F(EntryPageTest, TheExamRulesRunInsideTheNavigatorsEditsAndInserts) {
    // An exam two months old cannot be edited.
    GoToPatient(QStringLiteral("MARIA LEONOR TAVARES CUNHA"));
    GoToExam(62);
    Press(Form()->DBNavigator2, nbEdit);
    EXPECT_EQ(dialogs->Texts(),
              std::vector<QString>{QStringLiteral("ATENÇÃO: este EXAME não pode ser alterado!")});
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsBrowse);

    // Yesterday's exam can.
    dialogs->Clear();
    GoToPatient(QStringLiteral("BEATRIZ SOFIA MONTEIRO LIMA"));
    Press(Form()->DBNavigator2, nbEdit);
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsEdit);
    Press(Form()->DBNavigator2, nbCancel);

    // A new patient is stored before the exam that is inserted for it.
    Press(Form()->DBNavigator1, nbInsert);
    QTest::keyClicks(Form()->DBEdit1, QStringLiteral("rita"));
    Type(Form()->DBEdit3, QStringLiteral("01-06-2024"));
    Press(Form()->DBNavigator2, nbInsert);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsInsert);
    EXPECT_EQ(TablePac()->State(), TDataSetState::dsBrowse);
    const QVariant number = Stored(QStringLiteral("select NF from bddid where NOME = 'RITA'"));
    // The patient row must exist before its number is compared with the exam's patient code.
    ASSERT_TRUE(number.isValid());
    EXPECT_EQ(DataModule1->TableEcoCodigoPaciente->AsString(), number.toString());
    // 214 days since the birth date.
    EXPECT_EQ(Form()->DBEdit4->text(), QStringLiteral("7"));
}

// The name edit puts the patient in edit, and a new exam is inserted with a weight. Moving to the
// next patient must store the exam, then the patient with " JR" uppercased, with no dialog.
TEST_F(EntryPageTest, MovingThePatientStoresThePendingExamThenThePatient) {
    GoToPatient(QStringLiteral("GONÇALO DINIS VIEIRA MOTA"));
    const int patient = DataModule1->TablePacCODIGO->AsInteger();
    const int exams = StoredCount(QStringLiteral("eco"));

    // A name typed (the patient in edit), then a new exam with its weight.
    QTest::mouseClick(Form()->DBEdit1, Qt::LeftButton);
    QTest::keyClick(Form()->DBEdit1, Qt::Key_End);
    QTest::keyClicks(Form()->DBEdit1, QStringLiteral(" jr"));
    ASSERT_EQ(TablePac()->State(), TDataSetState::dsEdit);
    Press(Form()->DBNavigator2, nbInsert);
    // Inserting an exam leaves the patient's pending edit open rather than posting it.
    EXPECT_EQ(TablePac()->State(), TDataSetState::dsEdit);
    Type(Form()->DBEdit5, QStringLiteral("3200"));

    Press(Form()->DBNavigator1, nbNext);
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(StoredCount(QStringLiteral("eco")), exams + 1);
    const std::vector<QVariant> exam = StoredRow(
        QStringLiteral("select Peso, DataExame from eco where CodigoPaciente = %1").arg(patient));
    ASSERT_EQ(exam.size(), 2u);
    EXPECT_EQ(exam[0].toInt(), 3200);
    EXPECT_EQ(exam[1].toString(), QStringLiteral("2025-01-01"));
    EXPECT_EQ(Stored(QStringLiteral("select NOME from bddid where NF = %1").arg(patient)),
              QStringLiteral("GONÇALO DINIS VIEIRA MOTA JR"));
    EXPECT_NE(DataModule1->TablePacCODIGO->AsInteger(), patient);
}

// Typing into the patient name stores the exam being edited, so the exam goes to browse while the
// patient enters edit.
TEST_F(EntryPageTest, TypingIntoThePatientStoresTheExamBeingEdited) {
    GoToPatient(QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA"));
    Press(Form()->DBNavigator2, nbEdit);
    ASSERT_EQ(TableEco()->State(), TDataSetState::dsEdit);
    Retype(Form()->DBEdit6, QStringLiteral("51"));

    Type(Form()->DBEdit1, QStringLiteral("X"));
    EXPECT_EQ(TablePac()->State(), TDataSetState::dsEdit);
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    const std::vector<QVariant> stored = StoredCurrentExam(QStringLiteral("Altura"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].toInt(), 51);
}

// What a user does with the program: a new patient, a new exam with doctor
// and type, the template kept as the exam's report, and moving about.
TEST_F(EntryPageTest, AUserAddsAPatientAndAnExamAndMovesBetweenThem) {
    // The patient count is read first so the post can be shown to add exactly one row.
    const int patients = StoredCount(QStringLiteral("bddid"));
    Press(Form()->DBNavigator1, nbInsert);
    QTest::keyClicks(Form()->DBEdit1, QStringLiteral("ana sofia reis"));
    Type(Form()->DBEdit3, QStringLiteral("15-03-2024"));
    Press(Form()->DBNavigator1, nbPost);
    ASSERT_TRUE(dialogs->Boxes().empty());
    ASSERT_EQ(StoredCount(QStringLiteral("bddid")), patients + 1);
    const QString number =
        Stored(QStringLiteral("select NF from bddid where NOME = 'ANA SOFIA REIS'")).toString();
    ASSERT_FALSE(number.isEmpty());

    Press(Form()->DBNavigator2, nbInsert);
    Type(Form()->DBEdit5, QStringLiteral("7250"));
    Type(Form()->DBEdit6, QStringLiteral("68"));
    // Choosing doctor row 1 moves the doctors table to it, so its NOME field is the name the combo
    // must show.
    Choose(Form()->DBLookupComboBox1, 1);
    const QString doctor = DataModule1->TableMedNOME->AsString();
    EXPECT_EQ(Form()->DBLookupComboBox1->Text(), doctor);
    Choose(Form()->DBLookupComboBox2, 2);
    const ExamType type = StoredType(2);
    Press(Form()->DBNavigator2, nbPost);
    ASSERT_TRUE(dialogs->Boxes().empty());

    const std::vector<QVariant> exam =
        StoredRow(QStringLiteral("select Peso, Altura, Executor, ModoD, Eco1, Idade from eco where "
                                 "CodigoPaciente = %1")
                      .arg(number));
    ASSERT_EQ(exam.size(), 6u);
    EXPECT_EQ(exam[0].toInt(), 7250);
    EXPECT_EQ(exam[1].toInt(), 68);
    // The stored doctor code is resolved through the doctor table, so the check holds whatever
    // code the row has.
    EXPECT_EQ(
        Stored(QStringLiteral("select NOME from medico where CODIGO = %1").arg(exam[2].toString())),
        doctor);
    EXPECT_EQ(exam[3].toString(), type.id);
    EXPECT_EQ(exam[4].toString(), type.relatorio);
    EXPECT_EQ(exam[5].toInt(), 9); // 292 days
    // With the fixture's own format settings the weight shows with a dot as group separator,
    // unlike the no-break space test above.
    EXPECT_EQ(Form()->DBEdit5->text(), QStringLiteral("7.250"));

    // Between patients, and between the exams of one of them.
    Press(Form()->DBNavigator1, nbLast);
    EXPECT_EQ(Form()->DBEdit1->text(), QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));
    Press(Form()->DBNavigator2, nbPrior);
    Press(Form()->DBNavigator2, nbPrior);
    const QString first = Form()->DBEdit8->text();
    Press(Form()->DBNavigator2, nbNext);
    const QString second = Form()->DBEdit8->text();
    // A set is compared because the order of the two exams in the navigator is not what is tested.
    EXPECT_EQ(QSet<QString>({first, second}),
              QSet<QString>({QStringLiteral("01-01-2025"), QStringLiteral("02-01-2024")}));
    Press(Form()->DBNavigator1, nbFirst);
    EXPECT_EQ(Form()->DBEdit1->text(), QStringLiteral("AFONSO MIGUEL SEQUEIRA PAIS"));
    Press(Form()->DBNavigator1, nbNext);
    EXPECT_EQ(Form()->DBEdit1->text(), QStringLiteral("ANA SOFIA REIS"));
    EXPECT_EQ(Form()->DBEdit5->text(), QStringLiteral("7.250"));
    EXPECT_EQ(Form()->DBLookupComboBox2->Text(),
              StoredRow(QStringLiteral("select Tipo from tipoexame where Id = %1").arg(type.id))
                  .at(0)
                  .toString());
}

// The pasted name holds a lone high surrogate at index 4, after "ANA ", which the message reports
// as position 5, one-based. Posting is refused and the stored name stays. Retyped, the name is
// stored in capitals.
TEST_F(EntryPageTest, ANamePastedWithHalfACharacterIsRefusedWithAMessage) {
    GoToPatient(QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA"));
    const int patient = TablePac()->FieldByName(QStringLiteral("NF"))->AsInteger();
    // Half of a surrogate pair, as a damaged source hands it over.
    const QString broken = QStringLiteral("ANA ") + QChar(0xD83D) + QStringLiteral(" REIS");
    QApplication::clipboard()->setText(broken);
    QTest::mouseClick(Form()->DBEdit1, Qt::LeftButton);
    QTest::keyClick(Form()->DBEdit1, Qt::Key_Home);
    // Home then Shift+End selects the whole name, so Ctrl+V replaces it rather than inserting.
    QTest::keyClick(Form()->DBEdit1, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(Form()->DBEdit1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Form()->DBEdit1->text(), broken);

    Press(Form()->DBNavigator1, nbPost);
    ASSERT_EQ(dialogs->Texts(),
              std::vector<QString>{QStringLiteral(
                  "Field 'NOME' holds a damaged character at position 5, which cannot be "
                  "stored: type it again")});
    EXPECT_EQ(Stored(QStringLiteral("select NOME from bddid where NF = %1").arg(patient)),
              QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA"));
    // Typed again, the name is stored as it shows.
    dialogs->Clear();
    Retype(Form()->DBEdit1, QStringLiteral("ana reis"));
    Press(Form()->DBNavigator1, nbPost);
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(Stored(QStringLiteral("select NOME from bddid where NF = %1").arg(patient)),
              QStringLiteral("ANA REIS"));
}

// The demo database after another program wrote a patient's name and an
// exam's texts in its own code page (Latin-1) instead of UTF-8.
class ForeignBytesTest : public EntryPageTest {
protected:
    // Runs before the forms and data module exist, so the data module opens a database already
    // holding the foreign bytes. Casting a hex blob literal to text stores those raw bytes as text
    // without conversion.
    void CreateFormsBeforeDataModule() override {
        const StoredDatabase stored(folder);
        patient = stored
                      .Value(QStringLiteral(
                          "select NF from bddid where NOME = 'DUARTE FILIPE AZEVEDO ROCHA'"))
                      .toInt();
        ASSERT_GT(patient, 0);
        // Turns a UTF-8 literal into Latin-1 bytes and writes them as hex digits for the X''
        // literal; each accented letter becomes one byte instead of two.
        const auto latin1 = [](const char* text) {
            return QString::fromLatin1(QString::fromUtf8(text).toLatin1().toHex());
        };
        // QString::arg fills the lowest placeholder first: the name fills %1, the patient number
        // fills both %2, and the last two texts fill %3 and %4.
        stored.Exec(QStringLiteral("update bddid set NOME = cast(X'%1' as text) where NF = %2; "
                                   "update eco set InfoCl = cast(X'%3' as text), "
                                   "Eco1 = cast(X'%4' as text) where CodigoPaciente = %2")
                        .arg(latin1("JOÃO DUARTE ROCHA"))
                        .arg(patient)
                        .arg(latin1("Pós-natal"), latin1("Relatório: coração normal.")));
    }

    // Every text column of the patient and of the exam, in hexadecimal.
    std::vector<QVariant> StoredTextBytes() const {
        std::vector<QVariant> bytes =
            StoredRow(QStringLiteral("select hex(NOME), hex(MORADA), hex(NATUR) from bddid where "
                                     "NF = %1")
                          .arg(patient));
        const std::vector<QVariant> exam =
            StoredRow(QStringLiteral("select hex(Medico), hex(ModoD), hex(Qte), hex(InfoCl), "
                                     "hex(OrdSeg1), hex(Vc1), hex(Eco1) from eco where "
                                     "CodigoPaciente = %1")
                          .arg(patient));
        bytes.insert(bytes.end(), exam.begin(), exam.end());
        return bytes;
    }

    // Set while the database is prepared; zero until then.
    int patient = 0;
};

// The screen shows the Latin-1 name and report decoded. Changing the weight and then the birth
// date must leave all ten text columns byte for byte as they were.
TEST_F(ForeignBytesTest, ChangingTheWeightOrBirthDateLeavesTheOtherTextsBytesAlone) {
    ASSERT_TRUE(TablePac()->Locate(QStringLiteral("NF"), patient, 0));
    EXPECT_EQ(Form()->DBEdit1->text(), QStringLiteral("JOÃO DUARTE ROCHA"));
    EXPECT_EQ(ReportText(), QStringLiteral("Relatório: coração normal."));
    const std::vector<QVariant> before = StoredTextBytes();
    ASSERT_EQ(before.size(), 10u);
    EXPECT_EQ(before[0].toString(), QStringLiteral("4A4FC34F2044554152544520524F434841"));

    Press(Form()->DBNavigator2, nbEdit);
    Retype(Form()->DBEdit5, QStringLiteral("3400"));
    Press(Form()->DBNavigator2, nbPost);
    ASSERT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(StoredCurrentExam(QStringLiteral("Peso")).at(0).toInt(), 3400);
    EXPECT_EQ(StoredTextBytes(), before);

    // Retyping the birth date puts the patient in edit, and Post on the patients navigator stores
    // it in the database's date and time text form.
    Retype(Form()->DBEdit3, QStringLiteral("21-12-2024"));
    Press(Form()->DBNavigator1, nbPost);
    ASSERT_TRUE(dialogs->Boxes().empty());
    EXPECT_EQ(Stored(QStringLiteral("select DNASC from bddid where NF = %1").arg(patient)),
              QStringLiteral("2024-12-21 00:00:00.000"));
    EXPECT_EQ(StoredTextBytes(), before);
    EXPECT_EQ(Form()->DBEdit1->text(), QStringLiteral("JOÃO DUARTE ROCHA"));
}

} // namespace

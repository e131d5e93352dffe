/*
 * Tests for the advanced patient search window, driven through simulated mouse and keyboard input
 * as a user would drive it. The fixture builds a fresh database with 120 patients, then creates
 * the main form, the search form and the data module, and shows the main window. Helpers type
 * text, press the search button and read the patient numbers the result grid lists. The cases
 * cover the layout, the result columns, which typed texts find which patients, Enter handling,
 * double-click locating the chosen patient in the main patients table, showing the window again,
 * and searches that fail. Every case checks the fixture's dialogs record for message boxes and
 * counts its beeps, because each finished search ends with exactly one beep.
 */
#include "WorkspaceFixture.h"

#include "database/DM.h"
#include "platform/ui/Hints.h"
#include "tools/Access.h"
#include "tools/Rows.h"
#include "workspace/Main.h"
#include "workspace/Pesq.h"

#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QTest>
#include <functional>

namespace {

// Patients 1 to 8 carry what the cases look for; the rest up to 120 are
// named by letters alone and born on a day without the digits 1 and 2 in a
// row, so "12" finds patients by number only.
const int kPatients = 120;
// Entry nf-1 names patient nf. The names are chosen so that each matching rule picks a different
// set: " PINTO" needs a blank before the word, so it finds patient 4, whose name has one, but not
// patient 5, whose name starts with the word.
const char* const kNamed[] = {
    "JOSÉ DA CONCEIÇÃO",     // 1
    "maria conceição lopes", // 2, stored in lower case
    "ANA \"NINI\" SOUSA",    // 3
    "RUI PINTO",             // 4
    "PINTO DE SÁ",           // 5
    "OLGA D'OURO",           // 6
    "TERESA MOTA",           // 7, lives at "Rua d'Ouro"
    "HELENA COSTA",          // 8
};

// Builds two letters from n: n / 26 % 26 gives the first and n % 26 the second. For example, n = 9
// gives "DOENTE AJ" and n = 120 gives 120 / 26 = 4 and 120 % 26 = 16, so "DOENTE EQ". Since n <
// 676 the names stay distinct, and they hold no digits, so digit searches match only numbers and
// dates.
QString lettersFor(int n) {
    QString name = QStringLiteral("DOENTE ");
    name += QChar('A' + n / 26 % 26);
    name += QChar('A' + n % 26);
    return name;
}

// Fixture shared by every case here; the failure fixture further down reuses it through the
// virtual FillPatients and the createOptions field.
class AdvancedSearchTest : public WorkspaceTest {
protected:
    // The steps run in this order because the database must exist and be filled before the forms
    // and the data module are created and open it.
    void SetUp() override {
        WorkspaceTest::SetUp();
        // Set before any form exists, so widgets that ask for this family get Liberation Sans and
        // the exact geometries checked below hold; TearDown removes the substitution again.
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));
        folder = env.AddAlias(QStringLiteral("Orvanda2"));
        // createOptions is read here, so a derived fixture must set it before calling this SetUp.
        dbadmin::CreateDatabase(folder, createOptions);
        FillPatients();
        app = std::make_unique<TApplication>();
        app->Initialize();
        app->SetTitle(QStringLiteral("Ulmaro"));
        app->CreateForm(MainForm);
        app->CreateForm(FormPesqAV);
        app->CreateForm(DataModule1);
        // Any box raised while the forms are created fails the case at once; gtest builds the
        // message only on failure, and it shows the first box's text.
        ASSERT_TRUE(dialogs->Boxes().empty()) << dialogs->Texts().front().toStdString();
        // The cursor is parked away from every window, so hover hints and the status panel only
        // change when a case moves the mouse.
        QCursor::setPos(kNowhere);
        MainForm->move(0, 0);
        MainForm->show();
    }
    void TearDown() override {
        // The application and its forms go first, before the font substitution and the base
        // environment they rely on are removed.
        app.reset();
        QFont::removeSubstitutions(QStringLiteral("MS Sans Serif"));
        WorkspaceTest::TearDown();
    }

    // Each insert must return nf, so the patient numbers run from 1 to 120 in insertion order, as
    // the cases' expected sets assume.
    virtual void FillPatients() {
        std::unique_ptr<Connection> db = dbadmin::OpenExisting(folder);
        dbadmin::RowWriter writer(*db);
        for (int nf = 1; nf <= kPatients; ++nf) {
            dbadmin::PatientRow row;
            row.nome =
                nf <= int(std::size(kNamed)) ? QString::fromUtf8(kNamed[nf - 1]) : lettersFor(nf);
            // Every patient gets the same birth date, which is why "2015-03" finds everyone.
            row.dnasc = EncodeDate(2015, 3, 4);
            // Only patient 7 has an address, and "d'ouro" finds it through that column rather than
            // the name.
            if (nf == 7)
                row.morada = QStringLiteral("Rua d'Ouro, 5");
            ASSERT_EQ(writer.insertPatient(row), nf);
        }
    }

    // Opens the window as the user does, with the toolbar button.
    void OpenSearch() {
        QTest::mouseClick(MainForm->ToolButton8, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FormPesqAV));
    }

    // Qt Test types ASCII only; other letters arrive as a keyboard sends them.
    static void Type(QWidget* control, const QString& text) {
        for (QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(control, c.toLatin1());
                continue;
            }
            const int key = c.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(control, &press);
            QApplication::sendEvent(control, &release);
        }
    }

    // The box is cleared first so the new text replaces the last one, and the search runs through
    // the button, not through Enter.
    void Search(const QString& text) {
        FormPesqAV->Edit1->clear();
        Type(FormPesqAV->Edit1, text);
        QTest::mouseClick(FormPesqAV->BitBtn1, Qt::LeftButton);
    }

    // The patient numbers the grid lists, read through its rows.
    QSet<int> ListedNumbers() {
        QSet<int> numbers;
        TDBGrid* grid = FormPesqAV->DBGrid1;
        QAbstractItemModel* model = grid->model();
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        for (int row = 0; row < model->rowCount(); ++row)
            numbers << model->index(row, 0).data().toInt();
        return numbers;
    }

    // EXPECT rather than ASSERT, so one unexpected box is reported but the table-driven cases go
    // on.
    QSet<int> Found(const QString& text) {
        Search(text);
        EXPECT_TRUE(dialogs->Boxes().empty()) << text.toStdString();
        return ListedNumbers();
    }

    // A single click selects the row before the double-click, and column 1 is aimed at so the
    // click lands inside a cell. A row of -1 from GridRow gives an invalid rect and stops the
    // case.
    void DoubleClickRow(int row) {
        TDBGrid* grid = FormPesqAV->DBGrid1;
        const QRect rect = grid->visualRect(grid->model()->index(row, 1));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Scans only the rows already loaded, with no fetchMore, and returns -1 when the number is not
    // listed.
    int GridRow(int number) {
        QAbstractItemModel* model = FormPesqAV->DBGrid1->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toInt() == number)
                return row;
        return -1;
    }

    // Reads the name field of the main patients table's current record, not the grid's, so it
    // shows where a double-click moved that table.
    static QString CurrentPatient() { return DataModule1->TablePacNOME->AsString(); }

    dbadmin::CreateOptions createOptions;
    QString folder;
    std::unique_ptr<TApplication> app;
};

// Builds the expected sets of patient numbers compared against ListedNumbers.
QSet<int> numbers(std::initializer_list<int> list) {
    return QSet<int>(list);
}

} // namespace

// Equal minimum and maximum sizes mean the window has a fixed size.
TEST_F(AdvancedSearchTest, WindowAsLaidOut) {
    EXPECT_FALSE(FormPesqAV->isVisible());
    OpenSearch();
    TFormPesqAV* form = FormPesqAV;
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Pesquisa Avançada"));
    EXPECT_EQ(form->size(), QSize(437, 326));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->pos(), QPoint(335, 137));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->focusWidget() == form->Edit1; }));

    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 437, 112));
    EXPECT_EQ(form->Panel1->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("Palavra / Frase a Pesquisar..."));
    EXPECT_TRUE(form->Label2->font().bold());
    EXPECT_EQ(form->Label3->text(),
              QStringLiteral("Use o símbolo % para representar \"qualquer coisa\""));
    EXPECT_EQ(form->Edit1->geometry(), QRect(16, 48, 307, 21));
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Pesquisar..."));
    EXPECT_EQ(form->BitBtn1->geometry(), QRect(232, 10, 91, 25));
    EXPECT_FALSE(form->BitBtn1->isDefault());
    EXPECT_FALSE(form->BitBtn1->icon().isNull());
    // The picture, our JPEG, unscaled at the top of its area on the right.
    EXPECT_EQ(form->Image1->geometry(), QRect(243, 0, 194, 112));
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(194, 110));
    EXPECT_TRUE(form->Image1->alignment() & Qt::AlignTop);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("  Resultados da Pesquisa..."));
    EXPECT_EQ(form->Label1->palette().color(QPalette::Window), QColor(128, 128, 128));
    EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(form->DBGrid1->geometry().bottom(), 325);
    EXPECT_EQ(form->DBGrid1->height(), 198);
    EXPECT_EQ(form->DBGrid1->DataSource(), DataModule1->DataSourcePesqAV);
    EXPECT_EQ(form->DBGrid1->Options(),
              TDBGridOptions({dgTitles, dgColumnResize, dgColLines, dgTabs, dgRowSelect,
                              dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit}));
    EXPECT_EQ(HintOf(form->DBGrid1), QStringLiteral("Duplo-CLique para selecionar paciente..."));
    EXPECT_TRUE(ShowsHint(form->DBGrid1));
    // Apart from the main window, which this platform cannot put behind.
    MainForm->move(form->frameGeometry().right() + 10, 0);
    QTest::mouseMove(form->DBGrid1->viewport());
    EXPECT_EQ(MainForm->StatusPanel0->text(),
              QStringLiteral("Duplo-CLique para selecionar paciente..."));

    // Tab order: the button, the text box, the grid.
    form->BitBtn1->setFocus();
    // Tab from the button must land on the text box, then on the grid.
    QTest::keyClick(form->BitBtn1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1);
    QTest::keyClick(form->Edit1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->DBGrid1);
    // The main window stays usable.
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(MainForm->isEnabled());
}

// The BeforeOpen hook records the button's state while the query opens. At that point the button
// must be disabled and no beep must have sounded yet; afterwards there is one beep and the button
// is enabled again.
TEST_F(AdvancedSearchTest, ResultListsTheTwentyOneColumnsByName) {
    OpenSearch();
    bool enabledWhileOpening = true;
    DataModule1->QueryPesqAv->BeforeOpen = [&](TDataSet*) {
        enabledWhileOpening = FormPesqAV->BitBtn1->isEnabled();
        EXPECT_EQ(dialogs->Beeps(), 0);
    };
    Search(QStringLiteral("HELENA"));
    EXPECT_FALSE(enabledWhileOpening);
    const QStringList expected = {
        "NF",     "NOME",   "MORADA",   "DNASC",   "NATUR",     "D1CONS",  "TELEF",
        "PROF",   "ESTADO", "RECOMEND", "BENIFIC", "IDADE",     "BENIF",   "CPOSTAL",
        "CIDADE", "SEXO",   "NCONTRIB", "NCONS",   "PERUTENTE", "CENTROS", "NCENTROS"};
    QStringList titles;
    QHeaderView* header = FormPesqAV->DBGrid1->horizontalHeader();
    // Titles come from the header model, so they are the query's field names in query order.
    for (int column = 0; column < header->count(); ++column)
        titles << header->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(ListedNumbers(), numbers({8}));
    EXPECT_EQ(dialogs->Beeps(), 1);
    EXPECT_TRUE(FormPesqAV->BitBtn1->isEnabled());
}

TEST_F(AdvancedSearchTest, WhatTheTypedTextFinds) {
    OpenSearch();
    // Every patient number from 1 to kPatients, which the empty text, "%" and the date text all
    // match.
    QSet<int> everyone;
    for (int nf = 1; nf <= kPatients; ++nf)
        everyone << nf;
    const struct {
        const char* typed;
        QSet<int> found;
    } cases[] = {
        {"", everyone},
        {"pinto", numbers({4, 5})},
        {"PINTO", numbers({4, 5})},
        {"PiNtO", numbers({4, 5})},
        // Blanks are part of the text: a word preceded by one.
        {" PINTO", numbers({4})},
        {"PINTO ", numbers({5})},
        // Accented letters stay as typed; the column's are not upper-cased.
        {"conceição", numbers({2})},
        {"CONCEIÇÃO", numbers({1})},
        // Wildcards of the pattern language.
        {"JO%CONCEI", numbers({1})},
        {"R_I PINTO", numbers({4})},
        {"%", everyone},
        // Quotes search as ordinary characters.
        {"d'ouro", numbers({6, 7})},
        {"\"NINI\"", numbers({3})},
        {"' or 1=1 --", {}},
        {"XYZZY", {}},
        // Digits find patient numbers that hold them.
        {"12", numbers({12, 112, 120})},
        {"2015-03", everyone},
    };
    // SCOPED_TRACE labels any failure with the typed text. The dialogs record is cleared for each
    // case, so a beep count of 1 means exactly one search per case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs->Clear();
        EXPECT_EQ(Found(QString::fromUtf8(c.typed)), c.found);
        // Every search, even one that finds nothing, ends with the beep.
        EXPECT_EQ(dialogs->Beeps(), 1);
        // The search must leave the typed text untouched.
        EXPECT_EQ(FormPesqAV->Edit1->text(), QString::fromUtf8(c.typed));
    }
}

TEST_F(AdvancedSearchTest, EnterInTheTextBoxSearchesAndEnterInTheGridDoesNot) {
    OpenSearch();
    QTest::keyClicks(FormPesqAV->Edit1, QStringLiteral("costa"));
    QTest::keyClick(FormPesqAV->Edit1, Qt::Key_Return);
    EXPECT_EQ(ListedNumbers(), numbers({8}));
    EXPECT_EQ(dialogs->Beeps(), 1);
    EXPECT_EQ(FormPesqAV->Edit1->text(), QStringLiteral("costa"));
    QTest::keyClick(FormPesqAV->Edit1, Qt::Key_Enter);
    EXPECT_EQ(dialogs->Beeps(), 2);

    // The text is changed and Return is pressed in the grid. There is no new beep, and the listed
    // set stays {8}, so no search ran.
    FormPesqAV->Edit1->setText(QStringLiteral("PINTO"));
    FormPesqAV->DBGrid1->setFocus();
    QTest::keyClick(FormPesqAV->DBGrid1, Qt::Key_Return);
    EXPECT_EQ(dialogs->Beeps(), 2);
    EXPECT_EQ(ListedNumbers(), numbers({8}));
}

TEST_F(AdvancedSearchTest, DoubleClickLocatesThePatientAndTheWindowStays) {
    OpenSearch();
    // Before any search a double-click does nothing.
    QTest::mouseDClick(FormPesqAV->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(dialogs->Boxes().empty());
    const QString before = CurrentPatient();

    Search(QStringLiteral("pinto"));
    // The double-click moves the patients table to the row's NF. The main window's bound fields
    // follow, and the search window stays open.
    DoubleClickRow(GridRow(5));
    EXPECT_EQ(CurrentPatient(), QStringLiteral("PINTO DE SÁ"));
    EXPECT_EQ(DataModule1->TablePacCODIGO->AsInteger(), 5);
    // The main window's patient fields follow.
    EXPECT_EQ(MainForm->DBEdit1->text(), QStringLiteral("PINTO DE SÁ"));
    DoubleClickRow(GridRow(4));
    EXPECT_EQ(CurrentPatient(), QStringLiteral("RUI PINTO"));
    EXPECT_TRUE(FormPesqAV->isVisible());
    EXPECT_TRUE(dialogs->Boxes().empty());
    EXPECT_NE(before, CurrentPatient());

    // An empty result: nothing to locate, the patient stays.
    Search(QStringLiteral("XYZZY"));
    // With no rows listed, the double-click leaves the patients table on RUI PINTO.
    QTest::mouseDClick(FormPesqAV->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(CurrentPatient(), QStringLiteral("RUI PINTO"));
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(AdvancedSearchTest, DoubleClickSettlesAPendingPatientFirst) {
    OpenSearch();
    Search(QStringLiteral("pinto"));
    // The patients table is put on patient 8, which is not in the result, and edited without
    // posting.
    ASSERT_TRUE(DataModule1->TablePac->Locate(QStringLiteral("NF"), 8, 0));
    // A changed patient is stored before the move.
    DataModule1->TablePac->Edit();
    DataModule1->TablePacNOME->SetAsString(QStringLiteral("HELENA COSTA REIS"));
    DoubleClickRow(GridRow(4));
    EXPECT_EQ(CurrentPatient(), QStringLiteral("RUI PINTO"));
    // Back in browse state, and locating patient 8 again shows the edited name, so the edit was
    // posted before the move.
    EXPECT_EQ(DataModule1->TablePac->State(), TDataSetState::dsBrowse);
    ASSERT_TRUE(DataModule1->TablePac->Locate(QStringLiteral("NF"), 8, 0));
    EXPECT_EQ(CurrentPatient(), QStringLiteral("HELENA COSTA REIS"));

    // A new patient with nothing typed is dropped.
    const int count = DataModule1->TablePac->RecordCount();
    // An insert left empty is cancelled rather than posted, so the record count is unchanged after
    // the move.
    DataModule1->TablePac->Insert();
    DoubleClickRow(GridRow(5));
    EXPECT_EQ(CurrentPatient(), QStringLiteral("PINTO DE SÁ"));
    EXPECT_EQ(DataModule1->TablePac->RecordCount(), count);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(AdvancedSearchTest, ClosedAndShownAgainKeepsTextResultAndRow) {
    OpenSearch();
    Search(QStringLiteral("pinto"));
    const int row = GridRow(5);
    DoubleClickRow(row);
    TFormPesqAV* form = FormPesqAV;
    // Closing only hides the window; the same object is shown again.
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(FormPesqAV, form);

    OpenSearch();
    EXPECT_EQ(FormPesqAV, form);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("pinto"));
    EXPECT_EQ(ListedNumbers(), numbers({4, 5}));
    // The text, the result and the current row survive, and a beep count of still 1 shows that no
    // new search ran.
    EXPECT_EQ(form->DBGrid1->CurrentRow(), row);
    // Shown again, not searched again.
    EXPECT_EQ(dialogs->Beeps(), 1);
    // The patients table is moved elsewhere first, so that the next double-click has to move it
    // again.
    ASSERT_TRUE(DataModule1->TablePac->Locate(QStringLiteral("NF"), 1, 0));
    DoubleClickRow(GridRow(4));
    EXPECT_EQ(CurrentPatient(), QStringLiteral("RUI PINTO"));
}

// A text pasted into the box can pass the engine's limit on a pattern; the
// engine then fails only once it reads the first patient.
TEST_F(AdvancedSearchTest, ASearchThatFailsOnItsFirstRowEndsClosed) {
    OpenSearch();
    Search(QStringLiteral("pinto"));
    ASSERT_EQ(ListedNumbers(), numbers({4, 5}));
    dialogs->Clear();

    // 50001 characters are pasted with Ctrl+V, not typed through Type, and the size check confirms
    // the box took them all.
    QApplication::clipboard()->setText(QString(50001, QLatin1Char('A')));
    FormPesqAV->Edit1->selectAll();
    QTest::keyClick(FormPesqAV->Edit1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(FormPesqAV->Edit1->text().size(), 50001);
    QTest::keyClick(FormPesqAV->Edit1, Qt::Key_Return);
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes()[0].kind, DialogKind::Error);
    // The box carries the engine's own message. There is no beep, the button is enabled again, and
    // the query, data source and grid are all left closed and empty.
    EXPECT_TRUE(dialogs->Boxes()[0].text.contains(QLatin1String("pattern too complex")))
        << dialogs->Boxes()[0].text.toStdString();
    EXPECT_EQ(dialogs->Beeps(), 0);
    EXPECT_TRUE(FormPesqAV->BitBtn1->isEnabled());
    EXPECT_FALSE(DataModule1->QueryPesqAv->Active());
    EXPECT_EQ(DataModule1->DataSourcePesqAV->State(), TDataSetState::dsInactive);
    EXPECT_EQ(FormPesqAV->DBGrid1->model()->rowCount(), 0);

    // Nothing to choose: the patient stays.
    const QString before = CurrentPatient();
    dialogs->Clear();
    // The closed result gives nothing to locate, so the patient stays and no box appears.
    QTest::mouseDClick(FormPesqAV->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(CurrentPatient(), before);
    EXPECT_TRUE(dialogs->Boxes().empty());

    // The next search opens it again.
    Search(QStringLiteral("pinto"));
    EXPECT_TRUE(DataModule1->QueryPesqAv->Active());
    EXPECT_EQ(ListedNumbers(), numbers({4, 5}));
}

class AdvancedSearchFailureTest : public AdvancedSearchTest {
protected:
    void SetUp() override {
        // A patients table without one of the searched columns.
        createOptions.skipColumns = {QStringLiteral("bddid.MORADA")};
        AdvancedSearchTest::SetUp();
    }
    void FillPatients() override {
        std::unique_ptr<Connection> db = dbadmin::OpenExisting(folder);
        // Only one patient is inserted, with just a NOME, through plain SQL on the reduced table.
        db->Exec(QStringLiteral("INSERT INTO bddid (NOME) VALUES ('RUI PINTO')"));
    }
};

// The open fails on the missing column. The error box names MORADA, no beep sounds, the button is
// enabled again and the grid stays empty, so a later double-click finds nothing to choose.
TEST_F(AdvancedSearchFailureTest, FailedOpenShowsTheEngineErrorAndLeavesTheGridEmpty) {
    OpenSearch();
    Search(QStringLiteral("pinto"));
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes()[0].kind, DialogKind::Error);
    EXPECT_TRUE(dialogs->Boxes()[0].text.contains(QLatin1String("MORADA")))
        << dialogs->Boxes()[0].text.toStdString();
    EXPECT_EQ(dialogs->Beeps(), 0);
    EXPECT_TRUE(FormPesqAV->BitBtn1->isEnabled());
    EXPECT_FALSE(DataModule1->QueryPesqAv->Active());
    EXPECT_EQ(FormPesqAV->DBGrid1->model()->rowCount(), 0);
    // Nothing to choose after a failed search.
    dialogs->Clear();
    QTest::mouseDClick(FormPesqAV->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(dialogs->Boxes().empty());
}

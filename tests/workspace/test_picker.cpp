/*
 * Tests the search window opened from the main window: its fixed layout, how its patients page
 * follows a typed name and its exams page follows a chosen date, and how selecting or cancelling
 * moves the main window's tables. Every PickerTest starts from the fixture's main window and data
 * module over the demo database, with the picker created but hidden. Tests drive it through real
 * key and mouse events with QTest, then read the three tables' current rows. They change or count
 * stored rows directly through StoredDatabase on the fixture's folder, and read boxes from the
 * fixture's dialogs record rather than from the screen. EmptyPickerTest builds its own application
 * over an empty database.
 */
#include "WorkspaceFixture.h"

#include "database/DM.h"
#include "database/Statements.h"
#include "platform/ui/Hints.h"
#include "support/DatePickerInput.h"
#include "workspace/Main.h"
#include "workspace/Pesqt2.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>

namespace {

// The whole text expected when a date is chosen while the exams list has never been opened;
// TheListNeverOpenedRefusesADateUntilRefreshed compares the collected errors against exactly this
// one string.
const QString kClosedList =
    QStringLiteral("QueryPesq1: Cannot perform this operation on a closed dataset");

// The main window, the data module and the picker over the demo database, as
// start-up makes them. Today is 1 January 2025.
class PickerTest : public MainWindowTest {
protected:
    // The base fixture builds the main window and data module first; the picker is created after
    // them, hidden.
    void SetUp() override {
        MainWindowTest::SetUp();
        app->CreateForm(FormT2Pesq);
        // Creation must raise no box, so that every later Errors() check sees only boxes caused by
        // the test itself.
        ASSERT_TRUE(dialogs->Boxes().empty());
    }

    // These read the globals at each call, so they always return whatever object the global holds
    // at that moment.
    static TFormT2Pesq* Picker() { return FormT2Pesq; }
    static TTable* TablePac() { return DataModule1->TablePac; }
    static TTable* TableEco() { return DataModule1->TableEco; }
    static TQuery* List() { return FormT2Pesq->QueryPesq1; }

    // Runs an opening command from the main window and waits for the picker
    // to be the active window.
    static void OpenWith(const QKeySequence& key) {
        // The main window must be active first, both so the shortcut reaches it and so the
        // picker's becoming active is a real activation even when the picker was already open.
        MainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
        QTest::keySequence(MainForm, key);
        // Waiting for activation ensures the picker's activation handling, such as reopening the
        // exams list, has run before the test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Picker()));
    }
    static void OpenPatients() { OpenWith(QKeySequence(Qt::CTRL | Qt::Key_F)); }
    static void OpenExams() { OpenWith(QKeySequence(Qt::CTRL | Qt::Key_D)); }

    // Leaves the picker for the main window and comes back to it.
    static void ComeBack() {
        MainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
        // Tests use this round trip to make the picker active again without any opening command,
        // which is what makes it reread its list and patients table.
        Picker()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Picker()));
    }

    // The patient on the exams list's current row, the patient on the patients page's current row,
    // and the main window's current patient, in that order.
    static QString ListedPatient() { return Picker()->QueryPesq1nome->AsString(); }
    static QString ShownPatient() { return Picker()->TablePesqNOME->AsString(); }
    static QString MainPatient() { return DataModule1->TablePacNOME->AsString(); }

    // Chooses a day in the date box's calendar, as a user does with the keys.
    static void ChooseDay(const QDate& day) {
        // The click lands 6 pixels in from the box's right edge, at mid height, where the
        // drop-down button sits, and opens the calendar popup.
        TDateTimePicker* box = Picker()->Data;
        box->setFocus();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QCalendarWidget* calendar = box->calendarWidget();
        // The popup opens asynchronously, so the date cannot be set until it is visible.
        ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }));
        calendar->setSelectedDate(day);
        // Return goes to the calendar's focused child if it has one, else to the calendar itself,
        // which commits the selected date as a user's key would.
        QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar,
                        Qt::Key_Return);
        // Waiting for the popup to close ensures the box has taken the date and the list has moved
        // before the caller checks it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !calendar->isVisible(); }));
    }
    // Counts back from the environment's today, 1 January 2025: DaysAgo(365) is 2 January 2024,
    // because 2024 has 366 days, and DaysAgo(366) is 1 January 2024.
    QDate DaysAgo(int days) const { return DateOf(env.Today()).addDays(-days); }

    // Runs the statement on the stored database, outside the program's own tables, so the program
    // sees the change only when it reads its data again.
    void Exec(const char* sql) const { StoredDatabase(folder).Exec(QString::fromUtf8(sql)); }
    int Count(const char* sql) const {
        const QVariant n = StoredDatabase(folder).Value(QString::fromUtf8(sql));
        // Returns -1 when the query yields no value, so an absent result is told apart from a
        // count of zero.
        return n.isValid() ? n.toInt() : -1;
    }
    // Only boxes of kind Error are returned; boxes of any other kind are ignored.
    std::vector<QString> Errors() const {
        std::vector<QString> texts;
        for (const auto& box : dialogs->Boxes())
            if (box.kind == DialogKind::Error)
                texts.push_back(box.text);
        return texts;
    }
};

TEST_F(PickerTest, WindowPagesAndControlsAsLaidOut) {
    TFormT2Pesq* form = Picker();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Pesquisa..."));
    EXPECT_EQ(form->size(), QSize(425, 319));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->pos(), QPoint(107, 58));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form->isVisible());

    EXPECT_EQ(form->PageControl1->geometry(), QRect(6, 6, 415, 277));
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("pacientes"));
    EXPECT_EQ(form->PageControl1->tabText(1), QStringLiteral("exames"));
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    EXPECT_EQ(form->Label2->text(), QStringLiteral("nome:"));
    EXPECT_TRUE(form->Label2->font().bold());
    EXPECT_EQ(form->Label2->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("selecção de data:"));
    EXPECT_EQ(form->Edit1->geometry(), QRect(48, 8, 345, 21));
    EXPECT_EQ(form->Edit1->palette().color(QPalette::Base), QColor(202, 238, 255));
    EXPECT_EQ(form->Data->geometry(), QRect(114, 12, 223, 21));
    EXPECT_EQ(form->BitBtn1->geometry(), QRect(224, 290, 91, 25));
    EXPECT_EQ(form->BitBtn2->geometry(), QRect(328, 290, 91, 25));
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Selecionar"));
    EXPECT_EQ(form->BitBtn2->text(), QStringLiteral("Cancelar"));
    // Each of the three buttons must carry an icon, and that icon must also give a picture in its
    // disabled state.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(form->BitBtn1),
                                    static_cast<QAbstractButton*>(form->BitBtn2),
                                    static_cast<QAbstractButton*>(form->SpeedButton1)}) {
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        EXPECT_FALSE(button->icon().pixmap(16, 16, QIcon::Disabled).isNull());
    }
    EXPECT_EQ(HintOf(form->SpeedButton1), QStringLiteral("Actualizar..."));
    EXPECT_EQ(HintOf(form->BitBtn1), QStringLiteral("Usa o registo selecionado..."));
    EXPECT_EQ(HintOf(form->BitBtn2), QStringLiteral("Volta para o mesmo registo..."));
    // Only the refresh button shows its hint; the other two carry hint text that is never shown.
    EXPECT_TRUE(ShowsHint(form->SpeedButton1));
    EXPECT_FALSE(ShowsHint(form->BitBtn1));
    EXPECT_FALSE(ShowsHint(form->BitBtn2));

    // The patients grid: the name alone, 60 digits wide, no titles.
    EXPECT_TRUE(form->TablePesq->Active());
    EXPECT_TRUE(form->TablePesq->ReadOnly());
    ASSERT_EQ(form->DBGrid1->model()->columnCount(), 1);
    EXPECT_EQ(form->DBGrid1->ColumnField(0), form->TablePesqNOME);
    // The width is sixty widths of the digit zero plus 4 pixels; with a zero 7 pixels wide, for
    // example, the column is 424 pixels.
    EXPECT_EQ(form->DBGrid1->columnWidth(0),
              60 * form->DBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4);
    EXPECT_FALSE(form->DBGrid1->horizontalHeader()->isVisible());
    EXPECT_EQ(form->DBGrid1->Options(),
              (TDBGridOptions{dgColumnResize, dgColLines, dgTabs, dgRowSelect,
                              dgAlwaysShowSelection, dgCancelOnExit}));

    // The exams grid: its four columns; the list closed until first needed.
    EXPECT_EQ(List()->SQL(), ExamsListStatement());
    // The length pins the statement's exact text, beside its equality with ExamsListStatement().
    EXPECT_EQ(List()->SQL().size(), 174);
    // The list stays closed after creation; only an activation on the exams page or the refresh
    // button opens it.
    EXPECT_FALSE(List()->Active());
    const std::vector<TColumn>& columns = form->DBGrid2->Columns();
    ASSERT_EQ(columns.size(), 4u);
    const char* titles[] = {"dt. exame", "paciente", "executado por...", "pedido por..."};
    const int widths[] = {49, 183, 109, 135};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(columns[i].Title, QString::fromUtf8(titles[i]));
        EXPECT_EQ(columns[i].Width, widths[i]);
    }
    EXPECT_EQ(columns[0].Color, QColor(255, 255, 0));
    EXPECT_EQ(columns[0].TitleColor, QColor(192, 192, 192));
    EXPECT_EQ(columns[1].Color, QColor(230, 230, 230));
    EXPECT_EQ(columns[1].TitleAlignment, Qt::AlignHCenter);
    EXPECT_EQ(columns[2].Font->pointSize(), 6);
    EXPECT_EQ(form->DBGrid2->font().family(), QStringLiteral("Small Fonts"));
    EXPECT_EQ(form->DBGrid2->TitleFont().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_TRUE(form->DBGrid2->Options().Contains(dgTitles));

    // The date box: today, at the stored time of day, in the long format.
    EXPECT_EQ(form->Data->Date(), env.Today() + EncodeTime(2, 1, 56, 671));
    EXPECT_EQ(form->Data->displayFormat(), FormatSettings().LongDateFormat);

    // First shown, the name box has the focus; the tab order.
    OpenPatients();
    EXPECT_TRUE(form->Edit1->hasFocus());
    // Tab from "Selecionar": "Cancelar", the page control, then the page's controls.
    const QList<QWidget*> order = {form->BitBtn2, form->PageControl1->tabBar(), form->Edit1,
                                   form->DBGrid1};
    // Focus starts on "Selecionar", so the first Tab must reach "Cancelar".
    form->BitBtn1->setFocus();
    for (QWidget* expected : order) {
        // Each Tab goes to whichever widget has the focus now, so the loop follows the real focus
        // chain and not an assumed one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
}

TEST_F(PickerTest, EveryExamsTitleShowsWhole) {
    // The exams page has to be shown, so that its header is laid out, before the section sizes
    // mean anything.
    OpenExams();
    const QHeaderView* titles = Picker()->DBGrid2->horizontalHeader();
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(titles->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        // What the header needs to draw the title in its font, margins included.
        EXPECT_GE(titles->sectionSize(column), titles->sectionSizeHint(column));
        // Each section must also be no narrower than the width set for its column.
        EXPECT_GE(titles->sectionSize(column), Picker()->DBGrid2->Columns()[column].Width);
    }
}

TEST_F(PickerTest, OpeningCommandsChooseThePageAndRaiseTheWindow) {
    struct Case {
        const char* name;
        std::function<void()> command;
        int page;
    } cases[] = {
        {"Ctrl+F", [] { QTest::keySequence(MainForm, QKeySequence(Qt::CTRL | Qt::Key_F)); }, 0},
        {"exames", [] { QTest::mouseClick(MainForm->ToolButton5, Qt::LeftButton); }, 1},
        {"pacientes", [] { QTest::mouseClick(MainForm->BotaoPsq, Qt::LeftButton); }, 0},
        {"Ctrl+D", [] { QTest::keySequence(MainForm, QKeySequence(Qt::CTRL | Qt::Key_D)); }, 1},
    };
    // The cases alternate between the two pages, so each command has to turn the page itself, and
    // also has to activate the window whether or not it is already open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Open or not, the window comes to the front with the page.
        MainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
        c.command();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Picker()));
        EXPECT_EQ(Picker()->PageControl1->currentIndex(), c.page);
        // The main window stays enabled, so the picker does not block it the way a modal window
        // would.
        EXPECT_TRUE(MainForm->isEnabled());
    }
    // On the exams page the list runs and stands on the newest exam.
    EXPECT_TRUE(List()->Active());
    // The last case opened the exams page, so the list runs and stands on its first row, today's
    // exam, because the list is newest first.
    EXPECT_EQ(List()->RecNo(), 1);
    EXPECT_EQ(Picker()->QueryPesq1dataexame->AsDateTime(), env.Today());

    // From the picker itself, the commands only turn the page: no activation,
    // so the list keeps its row and a new patient is not seen.
    QTest::keyClick(Picker()->DBGrid2, Qt::Key_Down);
    QTest::keyClick(Picker()->DBGrid2, Qt::Key_Down);
    ASSERT_EQ(List()->RecNo(), 3);
    // The new patient is stored directly, so only a reread of the patients table can show it.
    Exec("insert into bddid (NOME) values ('AAA NOVO')");
    QTest::keySequence(Picker()->DBGrid2, QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(Picker()->PageControl1->currentIndex(), 0);
    QTest::keySequence(Picker()->Edit1, QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(Picker()->PageControl1->currentIndex(), 1);
    // Pending events are processed so that any queued work has run before the test checks that the
    // row and the table were left alone.
    QApplication::processEvents();
    EXPECT_EQ(List()->RecNo(), 3);
    // A partial, case-insensitive search for "AAA" fails because the patients table has not been
    // read again since the insert.
    EXPECT_FALSE(Picker()->TablePesq->Locate(QStringLiteral("NOME"), QStringLiteral("AAA"),
                                             loCaseInsensitive | loPartialKey));

    // Coming back from the main window is an activation: both are read again.
    ComeBack();
    EXPECT_EQ(List()->RecNo(), 1);
    EXPECT_TRUE(Picker()->TablePesq->Locate(QStringLiteral("NOME"), QStringLiteral("AAA"),
                                            loCaseInsensitive | loPartialKey));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PickerTest, TypingANameMovesToTheFirstNameThatBeginsWithIt) {
    OpenPatients();
    QLineEdit* box = Picker()->Edit1;
    struct Step {
        const char* typed; // keys; "\b" deletes one character
        const char* shown;
        const char* patient;
    } steps[] = {
        {"ma", "MA", "MARIA LEONOR TAVARES CUNHA"},
        {"t", "MAT", "MATILDE D'ALMEIDA RIBEIRO"},
        {"ilde d'", "MATILDE D'", "MATILDE D'ALMEIDA RIBEIRO"},
        {"x", "MATILDE D'X", "MATILDE D'ALMEIDA RIBEIRO"},
    };
    // The steps are cumulative, each adding keys to the box: the box shows the text in upper case,
    // and after "x" no name matches "MATILDE D'X", so the grid stays on its last match.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        QTest::keyClicks(box, QString::fromUtf8(s.typed));
        EXPECT_EQ(box->text(), QString::fromUtf8(s.shown));
        EXPECT_EQ(ShownPatient(), QString::fromUtf8(s.patient));
    }
    // Emptied: no patient has an empty name, so the grid stays.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(ShownPatient(), QStringLiteral("MATILDE D'ALMEIDA RIBEIRO"));
    // Wildcards of the engine are plain characters here.
    for (const char* typed : {"%", "_", "'"}) {
        // Each round starts from "b", so the grid is on BEATRIZ; adding the character must not
        // move it.
        box->clear();
        QTest::keyClicks(box, QStringLiteral("b"));
        ASSERT_EQ(ShownPatient(), QStringLiteral("BEATRIZ SOFIA MONTEIRO LIMA"));
        QTest::keyClicks(box, QString::fromLatin1(typed));
        EXPECT_EQ(ShownPatient(), QStringLiteral("BEATRIZ SOFIA MONTEIRO LIMA")) << typed;
    }
    // Typing moves only the picker's own table; the main window keeps its starting patient.
    EXPECT_EQ(MainPatient(), QStringLiteral("AFONSO MIGUEL SEQUEIRA PAIS"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PickerTest, AChosenDayMovesTheListToTheTopExamOfThatDay) {
    OpenExams();
    struct Case {
        int daysAgo;
        int recNo; // the row the list stands on afterwards
        const char* patient;
    } cases[] = {
        {20, 4, "MATILDE D'ALMEIDA RIBEIRO"},
        {5, 4, "MATILDE D'ALMEIDA RIBEIRO"}, // no exam that day: stays
        {1, 3, "BEATRIZ SOFIA MONTEIRO LIMA"},
        {0, 1, nullptr}, // today: the top row of today's block
        {365, 6, "TOMÁS HENRIQUES BRANDÃO"},
    };
    // The cases run in order on the same open list, so a day without any exam leaves the row where
    // the previous case put it, as with 5 days ago after 20 days ago.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.daysAgo);
        ChooseDay(DaysAgo(c.daysAgo));
        EXPECT_EQ(Picker()->Data->date(), DaysAgo(c.daysAgo));
        // The box keeps its time of day; the search compares days.
        EXPECT_EQ(TimeOf(Picker()->Data->Date()), QTime(2, 1, 56, 671));
        EXPECT_EQ(List()->RecNo(), c.recNo);
        if (c.patient) {
            EXPECT_EQ(ListedPatient(), QString::fromUtf8(c.patient));
        }
        // RecNo counts from 1 while the grid's current row counts from 0, so the grid must be one
        // less.
        EXPECT_EQ(Picker()->DBGrid2->CurrentRow(), c.recNo - 1);
    }
    // Stepping the day with the keys is a change too.
    ChooseDay(DaysAgo(21));
    ASSERT_EQ(List()->RecNo(), 6);
    Picker()->Data->setCurrentSection(QDateTimeEdit::DaySection);
    // Up in the day section steps the date from 21 to 20 days ago, and the list must move to row
    // 4, the same row the calendar choice of that day gave.
    QTest::keyClick(Picker()->Data, Qt::Key_Up);
    EXPECT_EQ(Picker()->Data->date(), DaysAgo(20));
    EXPECT_EQ(List()->RecNo(), 4);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PickerTest, ADayMonthOrYearTypedMovesTheListUnderThePortugueseNames) {
    OpenExams();
    TDateTimePicker* box = Picker()->Data;
    // The Portuguese locale and the long format make the box show weekday, day, month and year as
    // words and numbers, which the next line checks.
    box->setLocale(QLocale(QStringLiteral("pt_PT")));
    box->SetDateFormat(TDTDateFormat::dfLong);
    ASSERT_EQ(box->text(), QStringLiteral("quarta-feira, 1 de janeiro de 2025"));
    box->setFocus();
    // Each step types into one part of the current date: year 2024 gives 1 Jan 2024 (366 days
    // ago), month 12 gives 1 Dec 2024 (31), day 12 gives 12 Dec (20), day 31 gives 31 Dec (1),
    // month 01 gives 31 Jan 2024 (336), and day 02 gives 2 Jan 2024 (365).
    struct Step {
        DateBoxPart part;
        const char* typed;
        int daysAgo;
        int recNo; // the row the list stands on afterwards
    } steps[] = {
        {DateBoxPart::Year, "2024", 366, 1}, // no exam that day: stays
        {DateBoxPart::Month, "12", 31, 1},   {DateBoxPart::Day, "12", 20, 4},
        {DateBoxPart::Day, "31", 1, 3},      {DateBoxPart::Month, "01", 336, 3},
        {DateBoxPart::Day, "02", 365, 6},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        // The part is selected before typing so the digits replace that part only.
        SelectDatePart(box, s.part);
        QTest::keyClicks(box, QString::fromLatin1(s.typed));
        EXPECT_EQ(box->date(), DaysAgo(s.daysAgo));
        EXPECT_EQ(List()->RecNo(), s.recNo);
        EXPECT_EQ(Picker()->DBGrid2->CurrentRow(), s.recNo - 1);
    }
    EXPECT_EQ(ListedPatient(), QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PickerTest, UnderThePortugueseSystemSettingsTheListShowsFourDigitYears) {
    // Format settings are switched before the list opens, so the grid formats its dates under
    // them.
    SetFormatSettings(SystemFormatSettings("pt_PT.UTF-8"));
    OpenExams();
    const QAbstractItemModel* cells = Picker()->DBGrid2->model();
    // Row 0 is today's exam and row 5 the exam of 2 January 2024, both with a four-digit year.
    EXPECT_EQ(cells->data(cells->index(0, 0)).toString(), QStringLiteral("01/01/2025"));
    EXPECT_EQ(cells->data(cells->index(5, 0)).toString(), QStringLiteral("02/01/2024"));
}

TEST_F(PickerTest, TheListHoldsEveryExamWhoseDoctorIsOnFileNewestFirst) {
    // One exam whose doctor left the file, beside the demo's exam without one.
    Exec("insert into eco (CodigoPaciente, CodigoExame, DataExame, Executor) "
         "select NF, '2024-12-31 09:00:00.000', '2024-12-31', 99 from bddid "
         "where NOME like 'GON%'");
    // The inserted exam gives doctor code 99 to the patient whose name begins with GON; the list
    // must leave that exam out.
    OpenExams();
    // The list's length equals an inner join of exams with doctors, so exams whose doctor code has
    // no match in the doctors table are not counted.
    const int listed = Count("select count(*) from eco join medico on medico.CODIGO = Executor");
    ASSERT_EQ(List()->RecordCount(), listed);
    // Exactly two stored exams fall outside the join: the one inserted above and the demo's exam
    // without a doctor.
    EXPECT_EQ(listed + 2, Count("select count(*) from eco"));
    QStringList patients, doctors;
    // A starting value far above any date lets the first row pass; each later row must be no newer
    // than the one before it.
    TDateTime previous = 1e9;
    for (List()->First(); !List()->Eof(); List()->Next()) {
        patients << ListedPatient();
        doctors << Picker()->QueryPesq1nome_1->AsString();
        EXPECT_LE(Picker()->QueryPesq1dataexame->AsDateTime(), previous);
        previous = Picker()->QueryPesq1dataexame->AsDateTime();
    }
    // Both patients are expected to be absent from the list.
    EXPECT_FALSE(patients.contains(QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA")));
    EXPECT_FALSE(patients.contains(QStringLiteral("GONÇALO DINIS VIEIRA MOTA")));
    // A doctor no longer active still signs the exams listed.
    EXPECT_TRUE(doctors.contains(QStringLiteral("Dr. Joaquim Barros Lacerda")));
    EXPECT_EQ(Picker()->DBGrid2->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("dt. exame"));
    // Under the default format settings the same date is shown with dashes.
    EXPECT_EQ(Picker()->DBGrid2->model()->data(Picker()->DBGrid2->model()->index(0, 0)).toString(),
              QStringLiteral("01-01-2025"));
}

TEST_F(PickerTest, TheListNeverOpenedRefusesADateUntilRefreshed) {
    OpenPatients();
    // Clicking the tab turns the page without activating the window, so the list is not opened.
    QTest::mouseClick(Picker()->PageControl1->tabBar(), Qt::LeftButton, {},
                      Picker()->PageControl1->tabBar()->tabRect(1).center());
    ASSERT_EQ(Picker()->PageControl1->currentIndex(), 1);
    EXPECT_FALSE(List()->Active());
    EXPECT_EQ(Picker()->DBGrid2->model()->rowCount(), 0);

    // Choosing a date on the closed list raises the closed-dataset error once, yet the box still
    // takes the date and the list stays closed.
    ChooseDay(DaysAgo(20));
    EXPECT_EQ(Errors(), std::vector<QString>{kClosedList});
    EXPECT_EQ(Picker()->Data->date(), DaysAgo(20));
    EXPECT_FALSE(List()->Active());

    // The refresh button opens the list and puts it on its first row.
    QTest::mouseClick(Picker()->SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(List()->Active());
    EXPECT_EQ(List()->RecNo(), 1);
    EXPECT_GT(Picker()->DBGrid2->model()->rowCount(), 0);
    // The date is not applied again.
    EXPECT_EQ(Picker()->QueryPesq1dataexame->AsDateTime(), env.Today());
}

TEST_F(PickerTest, AFailingListShowsTheEnginesErrorAndStaysClosed) {
    // Without the doctors table, the list's statement fails when the exams page opens it.
    Exec("drop table medico");
    OpenExams();
    ASSERT_EQ(Errors().size(), 1u);
    // The box shows the engine's message prefixed with the list's name, and that message names the
    // missing table.
    EXPECT_TRUE(Errors()[0].startsWith(QStringLiteral("QueryPesq1: ")))
        << Errors()[0].toStdString();
    EXPECT_TRUE(Errors()[0].contains(QStringLiteral("medico"))) << Errors()[0].toStdString();
    EXPECT_FALSE(List()->Active());
    // The failure leaves the picker open.
    EXPECT_TRUE(Picker()->isVisible());
}

TEST_F(PickerTest, SelectingAPatientByButtonEnterOrDoubleClick) {
    struct Case {
        const char* how;
        std::function<void()> select;
    } cases[] = {
        {"button", [] { QTest::mouseClick(Picker()->BitBtn1, Qt::LeftButton); }},
        {"Enter in the name box", [] { QTest::keyClick(Picker()->Edit1, Qt::Key_Return); }},
        {"Enter in the grid",
         [] {
             Picker()->DBGrid1->setFocus();
             QTest::keyClick(Picker()->DBGrid1, Qt::Key_Return);
         }},
        {"double click",
         [] {
             TDBGrid* grid = Picker()->DBGrid1;
             const QRect row = grid->visualRect(grid->model()->index(grid->CurrentRow(), 0));
             QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row.center());
         }},
        {"Enter on the focused button",
         [] {
             Picker()->BitBtn1->setFocus();
             QTest::keyClick(Picker()->BitBtn1, Qt::Key_Return);
         }},
    };
    // Names are taken in the order of the cases, one per case, through the counter i.
    const char* names[] = {"TOMÁS", "BEATRIZ", "INÊS", "MATILDE", "LEONOR"};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        OpenPatients();
        Picker()->Edit1->clear();
        const QString name = QString::fromUtf8(names[i++]);
        // Three letters are typed for each name except LEONOR, for which nothing is typed: it is
        // not the start of any name, so the table is placed on "MARIA LEONOR" directly.
        QTest::keyClicks(Picker()->Edit1, name.left(name == QStringLiteral("LEONOR") ? 0 : 3));
        if (name == QStringLiteral("LEONOR"))
            Picker()->TablePesq->Locate(QStringLiteral("NOME"), QStringLiteral("MARIA LEONOR"),
                                        loPartialKey);
        const QString chosen = ShownPatient();
        // The row is checked before selecting, so a failure here points at the search and not at
        // the selection.
        ASSERT_TRUE(chosen.contains(name)) << chosen.toStdString();
        c.select();
        EXPECT_FALSE(Picker()->isVisible());
        EXPECT_EQ(MainPatient(), chosen);
        // The exams follow, standing on the patient's first exam.
        EXPECT_EQ(TableEco()->RecNo(), TableEco()->IsEmpty() ? 0 : 1);
        if (!TableEco()->IsEmpty()) {
            // The current exam belongs to the chosen patient, whose code links the two tables.
            EXPECT_EQ(DataModule1->TableEcoCodigoPaciente->AsInteger(),
                      DataModule1->TablePacCODIGO->AsInteger());
        }
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PickerTest, TheSamePatientKeepsItsExamAnotherGoesToItsFirst) {
    // The main window starts on MARIA LEONOR with her last exam, row 2, as its current exam.
    ASSERT_TRUE(
        TablePac()->Locate(QStringLiteral("NOME"), QStringLiteral("MARIA LEONOR"), loPartialKey));
    TableEco()->Last();
    ASSERT_EQ(TableEco()->RecNo(), 2);
    OpenPatients();
    QTest::keyClicks(Picker()->Edit1, QStringLiteral("maria"));
    QTest::keyClick(Picker()->Edit1, Qt::Key_Return);
    EXPECT_EQ(MainPatient(), QStringLiteral("MARIA LEONOR TAVARES CUNHA"));
    // Choosing the patient already current keeps the exam row where it was.
    EXPECT_EQ(TableEco()->RecNo(), 2);

    OpenPatients();
    Picker()->Edit1->clear();
    QTest::keyClicks(Picker()->Edit1, QStringLiteral("tom"));
    QTest::mouseClick(Picker()->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(MainPatient(), QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));
    // Choosing another patient puts the exams on that patient's first row.
    EXPECT_EQ(TableEco()->RecNo(), 1);
}

TEST_F(PickerTest, SelectingAnExamMovesBothTablesOntoIt) {
    OpenExams();
    // The exam of 365 days ago is the one that belongs to TOMÁS.
    ChooseDay(DaysAgo(365));
    ASSERT_EQ(ListedPatient(), QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));
    // The exam's code holds a date and time, which identifies the exam the main window must end
    // on.
    const TDateTime chosen = Picker()->QueryPesq1codigoexame->AsDateTime();
    Picker()->DBGrid2->setFocus();
    // Return in the exams grid selects the exam under the cursor.
    QTest::keyClick(Picker()->DBGrid2, Qt::Key_Return);
    EXPECT_FALSE(Picker()->isVisible());
    EXPECT_EQ(MainPatient(), QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));
    EXPECT_EQ(DataModule1->TableEcoCodigoExame->AsDateTime(), chosen);
    EXPECT_EQ(DataModule1->TableEcoDataExame->AsDateTime(), env.Today() - 365);
    // The patients page now stands on that exam's patient.
    EXPECT_EQ(ShownPatient(), QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));

    // Every activation on the exams page runs the list again: the row marked
    // before leaving is lost, and the newest exam is chosen.
    OpenExams();
    ChooseDay(DaysAgo(20));
    ASSERT_EQ(List()->RecNo(), 4);
    // The round trip is an activation, which runs the list again and returns it to row 1, so the
    // row 4 chosen above is lost.
    ComeBack();
    EXPECT_EQ(List()->RecNo(), 1);
    const QString newest = ListedPatient();
    QTest::mouseClick(Picker()->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(MainPatient(), newest);
    // Selecting now moves to the newest exam, today's.
    EXPECT_EQ(DataModule1->TableEcoDataExame->AsDateTime(), env.Today());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PickerTest, SelectingFromAClosedListMovesToThePatientsPagesPatient) {
    OpenPatients();
    QTest::keyClicks(Picker()->Edit1, QStringLiteral("ine"));
    // Clicking the tab is no activation, so the exams list stays closed, and what has been typed
    // so far is kept.
    QTest::mouseClick(Picker()->PageControl1->tabBar(), Qt::LeftButton, {},
                      Picker()->PageControl1->tabBar()->tabRect(1).center());
    ASSERT_FALSE(List()->Active());
    // With the list closed, selecting falls back to the patients page's current row, INÊS.
    QTest::mouseClick(Picker()->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(Picker()->isVisible());
    EXPECT_EQ(MainPatient(), QStringLiteral("INÊS CAROLINA QUEIRÓS NETO"));
    EXPECT_EQ(TableEco()->RecNo(), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PickerTest, PendingRowsOfTheMainWindowSettleBeforeTheMove) {
    // A changed exam is stored.
    ASSERT_TRUE(
        TablePac()->Locate(QStringLiteral("NOME"), QStringLiteral("MARIA LEONOR"), loPartialKey));
    TableEco()->Last();
    // The exam is put into editing and changed, but its change is not posted before the picker
    // opens.
    TableEco()->Edit();
    DataModule1->TableEcoPeso->SetAsInteger(6200);
    OpenPatients();
    QTest::keyClicks(Picker()->Edit1, QStringLiteral("tom"));
    QTest::mouseClick(Picker()->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(MainPatient(), QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));
    // The pending change has been stored before the main window moved.
    EXPECT_EQ(Count("select count(*) from eco where Peso = 6200"), 1);

    // A new patient with nothing typed is dropped; one with a name is stored.
    const int patients = Count("select count(*) from bddid");
    // The insert button starts a new, empty patient in the main window.
    QTest::mouseClick(MainForm->DBNavigator1->Button(nbInsert), Qt::LeftButton);
    ASSERT_EQ(TablePac()->State(), TDataSetState::dsInsert);
    OpenPatients();
    // Selecting while the new patient has no name typed must drop that row, leaving the stored
    // count unchanged and the main window on its previous patient.
    QTest::mouseClick(Picker()->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Count("select count(*) from bddid"), patients);
    EXPECT_EQ(MainPatient(), QStringLiteral("TOMÁS HENRIQUES BRANDÃO"));

    QTest::mouseClick(MainForm->DBNavigator1->Button(nbInsert), Qt::LeftButton);
    // The typed name is stored in upper case, which the count below relies on.
    QTest::keyClicks(MainForm->DBEdit1, QStringLiteral("zeca novo"));
    OpenPatients();
    Picker()->Edit1->clear();
    QTest::keyClicks(Picker()->Edit1, QStringLiteral("bea"));
    QTest::mouseClick(Picker()->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Count("select count(*) from bddid where NOME = 'ZECA NOVO'"), 1);
    EXPECT_EQ(MainPatient(), QStringLiteral("BEATRIZ SOFIA MONTEIRO LIMA"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PickerTest, CancelMovesNothing) {
    const QString before = MainPatient();
    // The first round cancels with the button, the second with Escape in the name box.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        OpenExams();
        // Before cancelling, the exams row is moved and a name is typed, so both pages hold
        // something that could have been selected.
        QTest::keyClick(Picker()->DBGrid2, Qt::Key_Down);
        Picker()->PageControl1->setCurrentIndex(0);
        QTest::keyClicks(Picker()->Edit1, QStringLiteral("tom"));
        if (escape)
            QTest::keyClick(Picker()->Edit1, Qt::Key_Escape);
        else
            QTest::mouseClick(Picker()->BitBtn2, Qt::LeftButton);
        EXPECT_FALSE(Picker()->isVisible());
        EXPECT_EQ(MainPatient(), before);
        // The box is cleared so the next round types "tom" into an empty box.
        Picker()->Edit1->clear();
    }
}

// Built on WorkspaceTest and not MainWindowTest, so the test builds its own application over its
// own database.
class EmptyPickerTest : public WorkspaceTest {};

TEST_F(EmptyPickerTest, WithoutPatientsSelectingShowsTheDataLayersErrorAndStays) {
    // An empty database is created and registered under the alias the program opens.
    dbadmin::CreateDatabase(env.AddAlias(QStringLiteral("Orvanda2")));
    TApplication app;
    app.Initialize();
    app.CreateForm(MainForm);
    app.CreateForm(DataModule1);
    app.CreateForm(FormT2Pesq);
    MainForm->show();
    // The forms are created in the program's order, main window, data module, then picker, before
    // the shortcut opens the picker.
    QTest::keySequence(MainForm, QKeySequence(Qt::CTRL | Qt::Key_F));
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormT2Pesq));
    // Selecting with no patient stored raises the data layer's error in a single box, and the
    // picker stays open.
    QTest::mouseClick(FormT2Pesq->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes()[0].text, QStringLiteral("TablePac: Record not found"));
    EXPECT_TRUE(FormT2Pesq->isVisible());
}

} // namespace

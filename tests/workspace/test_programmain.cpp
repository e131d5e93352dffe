/*
 * Tests ProgramMain, the program's start-up and shutdown: the order of its steps and progress
 * values, when each global is set, which start-up errors end it and which do not, and how closing
 * with unsaved changes asks the user and stores or drops them. Start wraps ProgramMain with a step
 * callback that records every StartupStep. At the "Run" step the callback schedules a watchdog
 * that ends a hung loop, and then schedules the user's action inside the message loop.
 * startAgainAnswering resets the registry, dialogs and recorded state so that several starts in
 * one test do not see each other. Tests then compare the steps, the recorded boxes and the stored
 * database after exit.
 */
#include "WorkspaceFixture.h"

#include "database/DM.h"
#include "platform/core/Exceptions.h"
#include "platform/report/Preview.h"
#include "platform/ui/Application.h"
#include "report/Rel.h"
#include "workspace/Inicio.h"
#include "workspace/Main.h"
#include "workspace/Pesq.h"
#include "workspace/ProgramMain.h"
#include "workspace/UnitConc.h"
#include "workspace/frase.h"

#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <vector>

// Gives googletest a readable {name, position} form when it prints mismatched steps, as in the
// step list comparisons below.
inline void PrintTo(const StartupStep& step, std::ostream* os) {
    *os << "{" << step.name.toStdString() << ", " << step.position << "}";
}

namespace {

class ProgramMainTest : public WorkspaceTest {
protected:
    // Runs the program, recording its steps; `check` sees each step as it
    // is taken. Once the message loop runs, `inLoop` acts as the user; by
    // default it closes the main window.
    int Start(const std::function<void(const StartupStep&)>& check = {},
              const std::function<void()>& inLoop = {}) {
        return ProgramMain([this, check, inLoop](const StartupStep& step) {
            // The step is recorded before `check` runs, so a check that fails still leaves the
            // full list of steps reached.
            steps.push_back(step);
            if (check)
                check(step);
            // Only the "Run" step schedules anything; every earlier step is only recorded and
            // checked.
            if (step.name != QLatin1String("Run"))
                return;
            // A loop that outlives its main window is ended here and
            // reported, rather than left to hang the test.
            QTimer::singleShot(kHangMs, Application, [this] {
                hung = true;
                for (QWidget* window : QApplication::topLevelWidgets())
                    window->close();
                Application->Terminate();
            });
            // A zero-delay timer fires once the message loop starts processing events, so what it
            // runs happens inside the loop.
            QTimer::singleShot(0, [this, inLoop] {
                // Visibility is taken before `inLoop` runs, so it tells whether the main window
                // was shown by the time the loop started.
                mainWindowShownInLoop = MainForm && MainForm->isVisible();
                if (inLoop)
                    inLoop();
                else
                    MainForm->close();
            });
        });
    }

    // A fresh start of the program in the same test, whose questions get
    // `answers` in turn from a modal loop, as a user answers them.
    void startAgainAnswering(const std::vector<TModalResult>& answers) {
        // Bindings from an earlier start are dropped, so callbacks meant for that run's objects do
        // not fire on this run's objects.
        ComponentRegistry::instance().Clear();
        dialogs->Clear();
        // Questions are answered from a modal loop, using the queued answers in the order given.
        dialogs->SetModalLoop(true);
        for (TModalResult answer : answers)
            dialogs->Answer(answer);
        steps.clear();
        hung = false;
    }

    // Ten seconds in the loop before the watchdog ends it and marks the run as hung.
    static constexpr int kHangMs = 10000;
    std::vector<StartupStep> steps;
    bool mainWindowShownInLoop = false;
    bool hung = false;
};

StartupStep Step(const char* name, int position) {
    return StartupStep{QString::fromUtf8(name), position};
}

TEST_F(ProgramMainTest, StartsInItsFixedOrderWithTheFiveProgressPoints) {
    CreateDemoDatabase();
    // One check is counted for each of the eight step names handled below, so a total of eight
    // means each named step was seen exactly once.
    int checks = 0;
    const int exitCode = Start([&](const StartupStep& step) {
        if (step.name == QLatin1String("FormInicio shown")) {
            ++checks;
            EXPECT_TRUE(FormInicio->isVisible());
            EXPECT_TRUE(FormInicio->windowHandle()->isExposed());
            // When the splash window is shown, no main window has been set yet.
            EXPECT_EQ(Application->MainForm(), nullptr);
        } else if (step.name == QLatin1String("Title")) {
            ++checks;
            EXPECT_EQ(Application->Title(), QStringLiteral("Ulmaro"));
            EXPECT_TRUE(Application->HelpFile.isEmpty());
        } else if (step.name == QLatin1String("MainForm created")) {
            ++checks;
            // The splash window came first, yet the main window is MainForm;
            // it stays hidden while the splash window is up.
            EXPECT_EQ(Application->MainForm(), MainForm);
            EXPECT_TRUE(FormInicio->isVisible());
            EXPECT_FALSE(MainForm->isVisible());
            EXPECT_EQ(DataModule1, nullptr);
        } else if (step.name == QLatin1String("FormPesqAV created")) {
            ++checks;
            // Second, hidden; its grid waits for the data module.
            EXPECT_FALSE(FormPesqAV->isVisible());
            EXPECT_EQ(Application->MainForm(), MainForm);
            EXPECT_EQ(FormPesqAV->DBGrid1->DataSource(), nullptr);
        } else if (step.name == QLatin1String("FormConc created")) {
            ++checks;
            // Its bindings wait for the data module.
            EXPECT_EQ(FormConc->DBGrid1->DataSource(), nullptr);
            EXPECT_FALSE(FormConc->isVisible());
        } else if (step.name == QLatin1String("DataModule1 created")) {
            ++checks;
            EXPECT_TRUE(DataModule1->TableEco->Active());
            EXPECT_EQ(FormPesqAV->DBGrid1->DataSource(), DataModule1->DataSourcePesqAV);
            EXPECT_FALSE(MainForm->isVisible());
            EXPECT_EQ(FormConc->DBGrid1->DataSource(), DataModule1->DataSourceConc);
            EXPECT_EQ(FormConc->PreConclusao->DataSource(), DataModule1->DataSourceConc);
            EXPECT_EQ(FormConc->DBNavigator1->DataSource(), DataModule1->DataSourceConc);
        } else if (step.name == QLatin1String("Form1 created")) {
            ++checks;
            // Made after the data module: bound at once.
            EXPECT_EQ(Form1->DBGrid1->DataSource(), DataModule1->DataSourceFr);
            EXPECT_FALSE(Form1->isVisible());
        } else if (step.name == QLatin1String("Run")) {
            ++checks;
            // By "Run" the splash window has been freed and its global cleared, while the main
            // window is shown only once the loop starts.
            EXPECT_EQ(FormInicio, nullptr);
            EXPECT_FALSE(MainForm->isVisible());
        }
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(checks, 8);
    // The five progress points are 2, 4, 6, 8 and 10; the steps before the splash window exists
    // and after it is freed carry -1.
    const std::vector<StartupStep> expected = {
        Step("Initialize", -1),
        Step("FormInicio created", 0),
        Step("FormInicio shown", 0),
        Step("progress", 2),
        Step("Title", 2),
        Step("MainForm created", 2),
        Step("FormPesqAV created", 2),
        Step("FormConc created", 2),
        Step("Relatorio created", 2),
        Step("progress", 4),
        Step("DataModule1 created", 4),
        Step("progress", 6),
        Step("FormT2Pesq created", 6),
        Step("progress", 8),
        Step("Form1 created", 8),
        Step("progress", 10),
        Step("progress at maximum", 10),
        Step("FormInicio hidden", 10),
        Step("FormInicio freed", -1),
        Step("Run", -1),
    };
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(mainWindowShownInLoop);
    EXPECT_TRUE(dialogs->Boxes().empty());
    // The application object has freed everything it owned.
    EXPECT_EQ(Application, nullptr);
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(DataModule1, nullptr);
}

TEST_F(ProgramMainTest, TheMainWindowIsCentredOnTheScreenWhenFirstShown) {
    CreateDemoDatabase();
    QRect frame, screen;
    EXPECT_EQ(Start({},
                    [&] {
                        EXPECT_TRUE(QTest::qWaitForWindowExposed(MainForm));
                        frame = MainForm->frameGeometry();
                        screen = MainForm->screen()->availableGeometry();
                        MainForm->close();
                    }),
              0);
    ASSERT_FALSE(hung);
    // The whole window, frame included, and not only its inside.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1) << frame.x();
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1) << frame.y();
}

TEST_F(ProgramMainTest, AStartUpWarningShowsAboveTheSplashWindowWhichStaysWithItsBar) {
    const QString folder = CreateDemoDatabase();
    // Without the phrases table, the data module shows a warning and start-up goes on.
    StoredDatabase(folder).Exec("drop table frase");
    // The boxes on the screen, as a user meets them.
    SetDialogService(nullptr);
    struct Seen {
        QString text;
        bool onTop = false;
        bool ownedBySplash = false;
        bool splashShown = false;
        int bar = -1;
    };
    std::vector<Seen> seen;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer fires on every pass of the loop, including passes where no box is up; those
        // passes are skipped.
        if (!box || !box->isVisible())
            return;
        Seen s;
        s.text = box->text();
        s.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        s.ownedBySplash = FormInicio && box->parentWidget() == FormInicio;
        s.splashShown = FormInicio && FormInicio->isVisible();
        s.bar = FormInicio ? FormInicio->ProgressBar1->value() : -1;
        seen.push_back(s);
        // Return closes the box, so each warning is recorded only once.
        QTest::keyClick(box, Qt::Key_Return);
    });
    answer.start();
    EXPECT_EQ(Start(), 0);
    answer.stop();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QStringLiteral("ATENÇÃO:\n\nErro ao abrir «« Frase.db »»"));
    EXPECT_TRUE(seen[0].onTop);
    EXPECT_TRUE(seen[0].ownedBySplash);
    EXPECT_TRUE(seen[0].splashShown);
    // The bar stands at 4, the point at which the data module is built.
    EXPECT_EQ(seen[0].bar, 4);
}

TEST_F(ProgramMainTest, EachGlobalHoldsItsObjectBeforeTheObjectIsBuilt) {
    CreateDemoDatabase();
    std::vector<QString> seen;
    // Binding a name with a callback reports each object that registers under that name; the
    // callback checks that the global already points at the object.
    auto watch = [&](const char* name, std::function<QObject*()> global) {
        ComponentRegistry::instance().Bind(QString::fromLatin1(name), nullptr,
                                           [&seen, name, global](QObject* object) {
                                               // Registration happens while the
                                               // object is still being built.
                                               EXPECT_EQ(global(), object) << name;
                                               seen.push_back(QString::fromLatin1(name));
                                           });
    };
    watch("MainForm", [] { return static_cast<QObject*>(MainForm); });
    watch("FormConc", [] { return static_cast<QObject*>(FormConc); });
    watch("DataModule1", [] { return static_cast<QObject*>(DataModule1); });
    watch("Form1", [] { return static_cast<QObject*>(Form1); });
    // The order seen is the order of registration, which is also the order in which the objects
    // are built.
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("MainForm"), QStringLiteral("FormConc"),
                                          QStringLiteral("DataModule1"), QStringLiteral("Form1")}));
}

TEST_F(ProgramMainTest, WithoutTheDatabaseStartUpStopsAtFourWithTheApplicationErrorBox) {
    // No alias at all: the data module cannot connect while it is built.
    bool mainWindowShown = true;
    const int exitCode = Start([&](const StartupStep& step) {
        if (step.name == QLatin1String("Application Error"))
            mainWindowShown = MainForm && MainForm->isVisible();
    });
    EXPECT_EQ(exitCode, 1);
    ASSERT_GE(steps.size(), 3u);
    // The last three steps show that start-up stopped at position 4, right after the report object
    // and before any data module step.
    const std::vector<StartupStep> last(steps.end() - 3, steps.end());
    EXPECT_EQ(last, (std::vector<StartupStep>{Step("Relatorio created", 2), Step("progress", 4),
                                              Step("Application Error", 4)}));
    for (const StartupStep& step : steps)
        EXPECT_FALSE(step.name.startsWith(QLatin1String("DataModule1"))) << step.name.toStdString();
    // The main window was never shown before the error box.
    EXPECT_FALSE(mainWindowShown);
    // One box, and none of the data module's warnings before it.
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    const ScriptedDialogs::Record& box = dialogs->Boxes().front();
    EXPECT_EQ(box.kind, DialogKind::ApplicationError);
    EXPECT_EQ(box.caption, QStringLiteral("Application Error"));
    EXPECT_EQ(box.icon, DialogIcon::Stop);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Cannot connect to database alias 'Orvanda2'")))
        << box.text.toStdString();
    EXPECT_EQ(Application, nullptr);
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(FormInicio, nullptr);
}

TEST_F(ProgramMainTest, APatientsViewThatCannotOpenEndsStartUpAtSix) {
    const QString folder = CreateDemoDatabase();
    // Without this index the patients table opens with a warning, while the picker's view, which
    // needs the index, cannot open.
    StoredDatabase(folder).Exec("drop index BDDIDEX_NO");
    EXPECT_EQ(Start(), 1);
    ASSERT_GE(steps.size(), 3u);
    const std::vector<StartupStep> last(steps.end() - 3, steps.end());
    EXPECT_EQ(last, (std::vector<StartupStep>{Step("DataModule1 created", 4), Step("progress", 6),
                                              Step("Application Error", 6)}));
    // The data module warns and goes on; the picker's view ends start-up.
    ASSERT_EQ(dialogs->Boxes().size(), 2u);
    EXPECT_EQ(dialogs->Boxes()[0].text, QStringLiteral("ATENÇÃO:\r\rErro ao abrir «« Bddid.DB »»"));
    EXPECT_EQ(dialogs->Boxes()[1].kind, DialogKind::ApplicationError);
    EXPECT_EQ(dialogs->Boxes()[1].text,
              QStringLiteral("TablePesq: Index does not exist: BDDIDEX_NO"));
    EXPECT_EQ(Application, nullptr);
}

TEST_F(ProgramMainTest, AnErrorInACreationHandlerIsShownOnceAndStartUpGoesOn) {
    for (const char* object : {"MainForm", "DataModule1", "FormT2Pesq"}) {
        SCOPED_TRACE(object);
        ComponentRegistry::instance().Clear();
        dialogs->Clear();
        steps.clear();
        // Each object gets its own database folder, filled with demo data and registered under the
        // same alias.
        const QString folder = QDir(env.Root()).filePath(QString::fromLatin1(object));
        dbadmin::CreateDatabase(folder);
        dbadmin::FillDemo(folder);
        dbadmin::RegisterAlias(env.AliasFile(), QStringLiteral("Orvanda2"), folder);
        // The object registers while it is built, before its creation
        // handler runs: the handler is made to fail after doing its work.
        ComponentRegistry::instance().Bind(QString::fromLatin1(object), nullptr, [](QObject* o) {
            auto fail = [](std::function<void(QObject*)>& handler) {
                // The original handler is copied into the wrapper before the handler is replaced,
                // so it still runs, does its work, and only then is the exception thrown.
                handler = [original = handler](QObject* sender) {
                    original(sender);
                    throw Exception(QStringLiteral("falha na criação"));
                };
            };
            if (auto* form = qobject_cast<TForm*>(o))
                fail(form->OnCreate);
            else if (auto* module = qobject_cast<TDataModule*>(o))
                fail(module->OnCreate);
        });
        bool handlerDidItsWork = false;
        const int exitCode = Start([&](const StartupStep& step) {
            if (step.name == QLatin1String("Run"))
                handlerDidItsWork = Application->OnHint && DataModule1->TablePac->Active();
        });
        // The exception is shown once in an error box captioned with the program's title, and
        // start-up still reaches the loop and exits with 0.
        EXPECT_EQ(exitCode, 0);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), Step("Run", -1));
        EXPECT_TRUE(handlerDidItsWork);
        EXPECT_TRUE(mainWindowShownInLoop);
        ASSERT_EQ(dialogs->Boxes().size(), 1u);
        EXPECT_EQ(dialogs->Boxes().front().kind, DialogKind::Error);
        EXPECT_EQ(dialogs->Boxes().front().caption, QStringLiteral("Ulmaro"));
        EXPECT_EQ(dialogs->Boxes().front().text, QStringLiteral("falha na criação"));
    }
}

// How many patients are stored under `name`.
int StoredPatientsNamed(const QString& folder, const QString& name) {
    // The name is bound as a parameter and matched with equality, so the count is of exact, stored
    // names.
    return StoredDatabase(folder)
        .Value("select count(*) from bddid where nome = ?", {name})
        .toInt();
}

// The close question, and the two ways a user closes the program: its
// "Saír" item and the window system's close request (the close box, Alt+F4).
const QString kCloseQuestion =
    QStringLiteral("Existem alterações que não foram gravadas. Deseja gravá-las?");
void exitItem() {
    // The same action the "Saír" menu item runs.
    MainForm->FileExitItem->trigger();
}
void closeBox() {
    // Closing through the native window is the same request the window system sends for the close
    // box or Alt+F4.
    MainForm->windowHandle()->close();
}

TEST_F(ProgramMainTest, AnsweringTheCloseQuestionEndsTheProgramUnlessCancelled) {
    const QString folder = CreateDemoDatabase();
    const struct {
        const char* name;
        std::function<void()> close;
        std::vector<TModalResult> answers;
        const char* typed;
        bool stored;
    } cases[] = {
        {"Saír, Yes", exitItem, {mrYes}, "GRAVADO", true},
        {"close box, No", closeBox, {mrNo}, "ABANDONADO", false},
        {"close box, Yes", closeBox, {mrYes}, "FECHADO", true},
        {"Saír, Cancel, then Saír and No", exitItem, {mrCancel, mrNo}, "CANCELADO", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts the program again with its own queued answers to the close question.
        startAgainAnswering(c.answers);
        bool runningAfterCancel = false;
        const int exitCode = Start({}, [&] {
            // A new name typed over the patient's.
            QTest::mouseClick(MainForm->DBEdit1, Qt::LeftButton);
            // Home, then Shift+End, selects the whole name, so the typed text replaces it.
            QTest::keyClick(MainForm->DBEdit1, Qt::Key_Home);
            QTest::keyClick(MainForm->DBEdit1, Qt::Key_End, Qt::ShiftModifier);
            // The text is typed in lower case and stored in upper case, which is how
            // StoredPatientsNamed finds it.
            QTest::keyClicks(MainForm->DBEdit1, QString::fromLatin1(c.typed).toLower());
            c.close();
            // A main window still showing means the answer was Cancel, so the program is closed
            // again with the next answer.
            if (MainForm && MainForm->isVisible()) {
                runningAfterCancel = true;
                c.close();
            }
        });
        EXPECT_EQ(exitCode, 0);
        EXPECT_FALSE(hung) << "the program went on after its main window closed";
        // Only the case with two answers cancels first.
        EXPECT_EQ(runningAfterCancel, c.answers.size() == 2);
        // The question is asked once per answer, with the same text each time.
        EXPECT_EQ(dialogs->Texts(), std::vector<QString>(c.answers.size(), kCloseQuestion));
        EXPECT_EQ(StoredPatientsNamed(folder, QString::fromLatin1(c.typed)), c.stored ? 1 : 0);
        EXPECT_EQ(Application, nullptr);
    }
}

// A standard conclusion being written is asked about like the patient and
// the exam: Yes stores it, No drops it, Cancel keeps the program running.
TEST_F(ProgramMainTest, AConclusionNotYetStoredIsAskedAboutAtExit) {
    const QString folder = CreateDemoDatabase();
    const struct {
        const char* name;
        bool newConclusion; // else typed onto the end of the first one
        std::function<void()> close;
        std::vector<TModalResult> answers;
        const char* typed;
        bool stored;
    } cases[] = {
        {"new, Saír, Yes", true, exitItem, {mrYes}, "Derrame ligeiro.", true},
        {"new, close box, No", true, closeBox, {mrNo}, "Nunca gravada.", false},
        {"edited, close box, Yes", false, closeBox, {mrYes}, " Rever em 6 meses.", true},
        {"edited, Saír, Cancel, then Saír and No",
         false,
         exitItem,
         {mrCancel, mrNo},
         " Cancelada.",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAgainAnswering(c.answers);
        bool runningAfterCancel = false;
        bool written = false;
        const QString typed = QString::fromUtf8(c.typed);
        const int exitCode = Start({}, [&] {
            // An exam of today, left unchanged, and the conclusions window.
            ASSERT_TRUE(DataModule1->TablePac->Locate(
                QStringLiteral("NOME"), QStringLiteral("DUARTE FILIPE AZEVEDO ROCHA"), 0));
            MainForm->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
            // F8 from the main window opens the conclusions window.
            QTest::keyClick(MainForm, Qt::Key_F8);
            ASSERT_TRUE(QTest::qWaitForWindowActive(FormConc));
            // A new conclusion is started with the insert button; otherwise the text is added to
            // the end of the current one.
            if (c.newConclusion)
                QTest::mouseClick(FormConc->DBNavigator1->Button(nbInsert), Qt::LeftButton);
            QTest::mouseClick(FormConc->PreConclusao->viewport(), Qt::LeftButton);
            // Ctrl+End puts the caret after the existing text, so typing appends to it.
            QTest::keyClick(FormConc->PreConclusao, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(FormConc->PreConclusao, typed);
            // The case counts as written only if the conclusion table is being edited and the exam
            // table is in edit state.
            written = DataModule1->TableConc->Editing() &&
                      DataModule1->TableEco->State() == TDataSetState::dsEdit;
            c.close();
            if (MainForm && MainForm->isVisible()) {
                runningAfterCancel = true;
                // What was typed is still there.
                EXPECT_TRUE(FormConc->PreConclusao->Text().endsWith(typed));
                c.close();
            }
        });
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(written);
        EXPECT_FALSE(hung) << "the program went on after its main window closed";
        EXPECT_EQ(runningAfterCancel, c.answers.size() == 2);
        EXPECT_EQ(dialogs->Texts(), std::vector<QString>(c.answers.size(), kCloseQuestion));
        // The typed text is searched anywhere in a stored conclusion; a new conclusion consists of
        // it, an edited one ends with it.
        EXPECT_EQ(StoredDatabase(folder)
                      .Value("select count(*) from conclusao where Descricao like ?",
                             {QStringLiteral("%") + typed + QStringLiteral("%")})
                      .toInt(),
                  c.stored ? 1 : 0);
        EXPECT_EQ(Application, nullptr);
    }
}

TEST_F(ProgramMainTest, ClosingTheMainWindowDuringAPreviewEndsTheProgram) {
    CreateDemoDatabase();
    bool previewShown = false;
    bool previewClosedWithIt = false;
    const int exitCode = Start({}, [&] {
        // From inside the preview's own loop, the user closes the main window.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // The QPointer becomes null if the preview is deleted, so the check after closing
                // is valid whether the preview is hidden or gone.
                QPointer<TQRPreview> preview = Relatorio->PreviewWindow();
                previewShown = preview && preview->isVisible();
                MainForm->close();
                previewClosedWithIt = !preview || !preview->isVisible();
            },
            Qt::QueuedConnection);
        // The click opens the preview and does not return until its loop ends.
        QTest::mouseClick(MainForm->ToolButton6, Qt::LeftButton);
    });
    EXPECT_EQ(exitCode, 0);
    // The program must end even though the main window was closed from inside the preview's loop.
    EXPECT_FALSE(hung) << "the preview kept the program running";
    EXPECT_TRUE(previewShown);
    EXPECT_TRUE(previewClosedWithIt);
    EXPECT_EQ(Application, nullptr);
}

} // namespace

/*
 * Tests the application object, run mostly through `CreateForm`. It checks that `CreateForm` fills
 * a type's static `global` pointer, that the first widget created becomes the main window, and
 * that objects are freed in reverse order. It also covers the creation, close and activation
 * events, Esc on a cancel button, the `Run` loop, hints and box captions, and the guard that turns
 * exceptions into error boxes. The probe types write their names into a shared destruction log, so
 * the order of frees can be checked. Their statics outlive each test, so the fixture resets all of
 * them before every test.
 */
#include "UiFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Guard.h"

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each probe destructor appends its type name here, so the vector's order is the order of frees;
// the fixture clears it before each test.
std::vector<std::string> destroyedLog;

// `sawItselfInGlobal` is true only when `global` already held this object's address as the
// constructor body ran.
struct ProbeForm : QWidget {
    static ProbeForm* global;
    bool sawItselfInGlobal = false;
    ProbeForm() { sawItselfInGlobal = (global == this); }
    ~ProbeForm() override { destroyedLog.push_back("ProbeForm"); }
};
ProbeForm* ProbeForm::global = nullptr;

struct OtherForm : QWidget {
    static OtherForm* global;
    ~OtherForm() override { destroyedLog.push_back("OtherForm"); }
};
OtherForm* OtherForm::global = nullptr;

// A plain `QObject`, not a widget, so it can be created by `CreateForm` but can never become the
// main window.
struct ProbeModule : QObject {
    static ProbeModule* global;
    ~ProbeModule() override { destroyedLog.push_back("ProbeModule"); }
};
ProbeModule* ProbeModule::global = nullptr;

// The constructor always throws, so the object never exists; the flag is static because it must
// survive the failed construction for the test to read it.
struct FailingForm : QWidget {
    static FailingForm* global;
    static bool sawItselfInGlobal;
    FailingForm() {
        sawItselfInGlobal = (global == this);
        throw EDatabaseError(QStringLiteral("Table does not exist"));
    }
};
FailingForm* FailingForm::global = nullptr;
bool FailingForm::sawItselfInGlobal = false;

// A form whose creation event sees its layout and may fail.
struct LayoutForm : TForm {
    static LayoutForm* global;
    static bool throwInCreate;
    QTextEdit* Editor;
    bool editorSeenInCreate = false;
    // `OnCreate` is only stored here and not run; the form's creation step runs it later, once the
    // editor child exists.
    LayoutForm() {
        setObjectName(QStringLiteral("LayoutForm"));
        Editor = new QTextEdit(this);
        Editor->setObjectName(QStringLiteral("Editor"));
        // The registry can resolve `"LayoutForm.Editor"` only after the form and its child are
        // registered, so `editorSeenInCreate` proves the event runs after the layout is built.
        OnCreate = [this](QObject* sender) {
            editorSeenInCreate =
                sender == this && ComponentRegistry::instance().Resolve(
                                      QStringLiteral("LayoutForm.Editor")) == Editor;
            if (throwInCreate)
                throw EDatabaseError(QStringLiteral("Field 'NOME' must have a value"));
        };
    }
};
LayoutForm* LayoutForm::global = nullptr;
bool LayoutForm::throwInCreate = false;

class ApplicationTest : public UiTest {
protected:
    // The static pointers and flags persist from test to test. A pointer left over from an earlier
    // test would make `CreateForm` assertions meaningless, so every one is reset to null or false.
    void SetUp() override {
        UiTest::SetUp();
        destroyedLog.clear();
        ProbeForm::global = nullptr;
        OtherForm::global = nullptr;
        ProbeModule::global = nullptr;
        FailingForm::global = nullptr;
        FailingForm::sawItselfInGlobal = false;
        LayoutForm::global = nullptr;
        LayoutForm::throwInCreate = false;
    }
};

// `CreateForm` must assign `ProbeForm::global` before the constructor body runs, which the form
// records in `sawItselfInGlobal`.
TEST_F(ApplicationTest, CreateFormStoresTheGlobalBeforeTheConstructorRuns) {
    app->CreateForm(ProbeForm::global);
    ASSERT_NE(ProbeForm::global, nullptr);
    EXPECT_TRUE(ProbeForm::global->sawItselfInGlobal);
}

TEST_F(ApplicationTest, FailedConstructionClearsTheGlobalAndPassesTheErrorOn) {
    // A non-null value that is never dereferenced; it lets the test see that a failed construction
    // sets the global back to null.
    FailingForm::global = reinterpret_cast<FailingForm*>(0x1);
    try {
        app->CreateForm(FailingForm::global);
        // Reached only if `CreateForm` swallowed the constructor's exception.
        FAIL() << "the constructor's exception must pass on";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.Message, QStringLiteral("Table does not exist"));
    }
    // The constructor saw itself in the global, so the pointer was set first and then cleared when
    // the constructor threw.
    EXPECT_TRUE(FailingForm::sawItselfInGlobal);
    EXPECT_EQ(FailingForm::global, nullptr);
    // The failed window neither became the main window nor blocks the next one.
    EXPECT_EQ(app->MainForm(), nullptr);
    app->CreateForm(ProbeForm::global);
    EXPECT_EQ(app->MainForm(), ProbeForm::global);
    // No box appears, because the construction error goes to the caller instead of being shown.
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(ApplicationTest, FirstWindowCreatedIsTheMainWindowAndAllAreFreedInReverse) {
    // Created first, but it is no window, so the main window is the first widget created after it.
    app->CreateForm(ProbeModule::global); // not a window
    app->CreateForm(ProbeForm::global);
    app->CreateForm(OtherForm::global);
    EXPECT_EQ(app->MainForm(), ProbeForm::global);
    // Destroying the application frees what it created in reverse order (`OtherForm`, then
    // `ProbeForm`, then `ProbeModule`) and clears the `Application` global.
    app.reset();
    EXPECT_EQ(destroyedLog, (std::vector<std::string>{"OtherForm", "ProbeForm", "ProbeModule"}));
    EXPECT_EQ(Application, nullptr);
}

TEST_F(ApplicationTest, ObjectsFreedEarlyAreNotFreedAgain) {
    app->CreateForm(ProbeForm::global);
    app->CreateForm(OtherForm::global);
    // The application must notice this early delete; deleting `OtherForm` again would log it twice
    // or crash.
    delete OtherForm::global;
    destroyedLog.clear();
    app.reset();
    EXPECT_EQ(destroyedLog, (std::vector<std::string>{"ProbeForm"}));
}

TEST_F(ApplicationTest, CreationEventRunsAfterTheLayoutIsBuilt) {
    QObject* boundLater = nullptr;
    // Binds a callback to a name that is not registered yet; it fires once the form's editor
    // registers under that qualified name.
    ComponentRegistry::instance().Bind(QStringLiteral("LayoutForm.Editor"), nullptr,
                                       [&](QObject* object) { boundLater = object; });
    app->CreateForm(LayoutForm::global);
    ASSERT_NE(LayoutForm::global, nullptr);
    EXPECT_TRUE(LayoutForm::global->editorSeenInCreate);
    EXPECT_EQ(boundLater, LayoutForm::global->Editor);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

// An exception from `OnCreate` is shown as a single error box captioned with the title, yet the
// form is kept and still becomes the main window.
TEST_F(ApplicationTest, ErrorInCreationEventIsShownOnceAndCreationCompletes) {
    LayoutForm::throwInCreate = true;
    app->CreateForm(LayoutForm::global);
    ASSERT_NE(LayoutForm::global, nullptr);
    EXPECT_EQ(app->MainForm(), LayoutForm::global);
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    const ScriptedDialogs::Record& box = dialogs->Boxes().front();
    EXPECT_EQ(box.kind, DialogKind::Error);
    EXPECT_EQ(box.caption, QStringLiteral("Ulmaro"));
    EXPECT_EQ(box.text, QStringLiteral("Field 'NOME' must have a value"));
    // The creation event runs once only.
    LayoutForm::global->DoCreate();
    EXPECT_EQ(dialogs->Boxes().size(), 1u);
}

// Qualified names match without regard to case. Renaming the form moves its children to the new
// prefix, and deleting it removes both names.
TEST_F(ApplicationTest, FormsAreFoundByQualifiedName) {
    auto* form = new TForm;
    auto* edit = new QTextEdit(form);
    edit->setObjectName(QStringLiteral("DBEdit5"));
    ComponentRegistry& registry = ComponentRegistry::instance();
    form->SetName(QStringLiteral("FormT2Pesq"));
    EXPECT_EQ(registry.Resolve(QStringLiteral("formt2pesq.dbedit5")), edit);
    form->SetName(QStringLiteral("Renamed"));
    EXPECT_EQ(registry.Resolve(QStringLiteral("FormT2Pesq.DBEdit5")), nullptr);
    EXPECT_EQ(registry.Resolve(QStringLiteral("Renamed.DBEdit5")), edit);
    delete form;
    EXPECT_EQ(registry.Resolve(QStringLiteral("Renamed")), nullptr);
}

// Each case sets the close action that the `OnClose` handler leaves, optionally throws, and states
// whether the form stays visible and whether it is finally destroyed.
TEST_F(ApplicationTest, CloseActsOnTheActionTheCloseEventLeaves) {
    const struct {
        const char* name;
        TCloseAction action;
        bool fails;
        bool visible;
        bool freed;
    } cases[] = {
        {"no handler hides", caHide, false, false, false},
        {"none keeps it open", caNone, false, true, false},
        {"free destroys it after the event", caFree, false, false, true},
        {"an error keeps it open", caFree, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->Clear();
        QPointer<TForm> form = new TForm;
        // The "no handler hides" case installs no handler, so it tests the default action alone.
        if (c.action != caHide || c.fails)
            form->OnClose = [&c](QObject*, TCloseAction& action) {
                // The handler always receives `caHide` as the starting action, whatever it then
                // sets.
                EXPECT_EQ(action, caHide);
                action = c.action;
                if (c.fails)
                    throw EDatabaseError(QStringLiteral("Table is busy"));
            };
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->close();
        EXPECT_EQ(form->isVisible(), c.visible);
        EXPECT_EQ(dialogs->Texts(), c.fails ? std::vector<QString>{QStringLiteral("Table is busy")}
                                            : std::vector<QString>{});
        // Released, not deleted at once: the closing event may still use it.
        ASSERT_TRUE(form);
        // Flushing deferred deletes is what actually destroys a `caFree` form, so the `QPointer`
        // turns null only in that case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form.isNull(), c.freed);
        // For the freed case `data()` is null and this delete does nothing; otherwise it frees the
        // form that survived the close.
        delete form.data();
    }
}

// The key goes to the text edit, not to the button, yet the window's cancel button is clicked.
TEST_F(ApplicationTest, EscPressesTheCancelButtonAnywhereInItsWindow) {
    TForm form;
    auto* edit = new QTextEdit(&form);
    auto* button = new QPushButton(QStringLiteral("&Sair"), &form);
    button->move(0, 120);
    SetCancelButton(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
    // A disabled cancel button ignores Esc, so the count stays at 1.
    button->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
}

// The nested single-shot timers run inside `Run`. The outer one checks that the main window was
// shown and closes the other window; `mainClosedByStepTwo` proves `Run` was still going after that
// close. Closing the main window in the inner step ends `Run` with 0.
TEST_F(ApplicationTest, RunShowsTheMainWindowAndEndsWhenItCloses) {
    app->CreateForm(ProbeForm::global);
    app->CreateForm(OtherForm::global);
    OtherForm::global->show();
    bool mainShown = false;
    bool mainClosedByStepTwo = false;
    QTimer::singleShot(0, [&] {
        mainShown = ProbeForm::global->isVisible();
        // Closing another window does not end the program.
        OtherForm::global->close();
        QTimer::singleShot(0, [&] {
            mainClosedByStepTwo = true;
            ProbeForm::global->close();
        });
    });
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(mainShown);
    EXPECT_TRUE(mainClosedByStepTwo);
    EXPECT_FALSE(ProbeForm::global->isVisible());
}

// A window whose close event refuses the first close and accepts later ones.
struct StubbornForm : QWidget {
    static StubbornForm* global;
    int refusals = 1;
    void closeEvent(QCloseEvent* event) override {
        // With `refusals` at 1, the first call sees 1 and ignores the event; the second sees 0 and
        // lets the window close.
        if (refusals-- > 0)
            event->ignore();
    }
};
StubbornForm* StubbornForm::global = nullptr;

TEST_F(ApplicationTest, RefusedCloseKeepsTheProgramRunning) {
    app->CreateForm(StubbornForm::global);
    int closes = 0;
    // `closeAgain` reschedules itself while the window stays visible. The first close is refused
    // and the second ends `Run`, so it runs exactly twice.
    std::function<void()> closeAgain = [&] {
        ++closes;
        StubbornForm::global->close();
        if (StubbornForm::global->isVisible())
            QTimer::singleShot(0, closeAgain);
    };
    QTimer::singleShot(0, closeAgain);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(closes, 2);
}

// `Terminate` ends `Run` without closing anything, so the main window is still visible afterwards
// and is closed by hand.
TEST_F(ApplicationTest, TerminateEndsRun) {
    app->CreateForm(ProbeForm::global);
    QTimer::singleShot(0, [&] { app->Terminate(); });
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(app->Terminated());
    EXPECT_TRUE(ProbeForm::global->isVisible());
    ProbeForm::global->close();
}

// Feeding "a", "a", "b", "", "" fires the handler only for "a", "b" and "" because repeats of the
// current hint are skipped; the empty hint after "b" counts as a change.
TEST_F(ApplicationTest, HintEventFiresOnceForEachChange) {
    std::vector<QString> seen;
    app->OnHint = [&](QObject* sender) {
        EXPECT_EQ(sender, app.get());
        seen.push_back(app->Hint());
    };
    for (const char* hint : {"a", "a", "b", "", ""})
        app->SetHint(QString::fromLatin1(hint));
    EXPECT_EQ(seen, (std::vector<QString>{"a", "b", ""}));
}

// A plain `ShowMessage` box takes its caption from the current title, so a later `SetTitle`
// changes it.
TEST_F(ApplicationTest, TitleCaptionsPlainBoxes) {
    app->SetTitle(QStringLiteral("Outro"));
    ShowMessage(QStringLiteral("x"));
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes()[0].caption, QStringLiteral("Outro"));
}

// The guard.

struct GuardCase {
    const char* name;
    // The action run inside `Guarded`; it either throws one kind of exception or does nothing.
    std::function<void()> raise;
    const char* shown; // nullptr: silent
};

// `Guarded` never lets an exception escape. `Abort` and normal return are silent; every other
// throw, including a non-exception `int`, produces exactly one stop-icon error box with only an OK
// button.
TEST_F(ApplicationTest, GuardSwallowsAbortAndShowsEveryOtherError) {
    const GuardCase cases[] = {
        {"abort", [] { Abort(); }, nullptr},
        {"database",
         [] { throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode")); },
         "Dataset not in edit or insert mode"},
        {"engine", [] { throw EDBEngineError(QStringLiteral("disk I/O error")); },
         "disk I/O error"},
        {"standard", [] { throw std::runtime_error("bad thing"); }, "bad thing"},
        {"unknown", [] { throw 42; }, "Unknown exception"},
        {"none", [] {}, nullptr},
    };
    for (const GuardCase& c : cases) {
        dialogs->Clear();
        EXPECT_NO_THROW(Guarded(c.raise)) << c.name;
        if (!c.shown) {
            EXPECT_TRUE(dialogs->Boxes().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(dialogs->Boxes().size(), 1u) << c.name;
        const ScriptedDialogs::Record& box = dialogs->Boxes().front();
        EXPECT_EQ(box.kind, DialogKind::Error) << c.name;
        EXPECT_EQ(box.caption, QStringLiteral("Ulmaro")) << c.name;
        EXPECT_EQ(box.text, QString::fromLatin1(c.shown)) << c.name;
        EXPECT_EQ(box.icon, DialogIcon::Stop) << c.name;
        EXPECT_EQ(box.buttons, std::vector<TMsgDlgBtn>{mbOK}) << c.name;
    }
}

// With no application object the guard still shows the box, captioned with
// `QCoreApplication::applicationName()` instead of a title.
TEST_F(ApplicationTest, GuardWorksWithoutAnApplicationObject) {
    app.reset();
    Guarded([] { throw EDatabaseError(QStringLiteral("x")); });
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes()[0].caption, QCoreApplication::applicationName());
}

// `failures` starts at 1, so the first click throws a database error and the second returns
// normally.
struct ClickForm : QWidget {
    QPushButton* BitBtn1 = new QPushButton(QStringLiteral("Selecionar"), this);
    std::vector<QObject*> senders;
    int failures = 1;
    void BitBtn1Click(QObject* sender) {
        senders.push_back(sender);
        if (failures-- > 0)
            throw EDatabaseError(
                QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
};

TEST_F(ApplicationTest, HandlersConnectedThroughTheGuardKeepTheProgramGoing) {
    ClickForm form;
    // `ConnectHandler` calls a member handler with the button as sender, while `ConnectGuarded`
    // calls a lambda with the `clicked` signal's `checked` argument; both run inside the guard.
    ConnectHandler(form.BitBtn1, &QPushButton::clicked, &form, &ClickForm::BitBtn1Click);
    int plain = 0;
    ConnectGuarded(form.BitBtn1, &QPushButton::clicked, &form, [&](bool checked) {
        EXPECT_FALSE(checked);
        ++plain;
        // `Abort` is silent under the guard, so the only box in the test comes from the first
        // click's database error.
        Abort();
    });
    place(&form, 0, 0);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    // Both clicks reached the member handler, so the exception thrown on the first did not break
    // the connection.
    EXPECT_EQ(form.senders, (std::vector<QObject*>{form.BitBtn1, form.BitBtn1}));
    EXPECT_EQ(plain, 2);
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes()[0].text,
              QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// `ShowException` shows the exception's message in an error box captioned with the title.
TEST_F(ApplicationTest, ShowExceptionShowsTheMessage) {
    app->ShowException(EConvertError(QStringLiteral("'abc' is not a valid date")));
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes()[0].text, QStringLiteral("'abc' is not a valid date"));
    EXPECT_EQ(dialogs->Boxes()[0].caption, QStringLiteral("Ulmaro"));
}

// A plain test with no fixture, so `first` is the only application object; constructing a second
// throws `std::logic_error` and leaves `Application` pointing at the first.
TEST(ApplicationObject, ThereIsOneAtATime) {
    TApplication first;
    EXPECT_EQ(Application, &first);
    EXPECT_THROW(TApplication second, std::logic_error);
    EXPECT_EQ(Application, &first);
}

} // namespace

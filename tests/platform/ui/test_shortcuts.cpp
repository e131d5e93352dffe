/*
 * Checks that main-menu shortcuts act from every window before the focused control gets the key.
 * MenuWindow builds a menu bar whose items count their own triggers in `runs`, then hands it to
 * InstallMainMenuShortcuts. PickerWindow is a second window whose own Ctrl+F must lose to the menu
 * item. KeyLog editors record whichever keys get through. Each test calls focus() on an editor,
 * sends keys with QTest, and compares `runs` and the editor's log.
 */
#include "UiFixture.h"

#include "platform/ui/Forms.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Shortcuts.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>
#include <map>

// gtest finds this PrintTo for QKeySequence, so failed comparisons of key logs show key text
// instead of raw bytes.
inline void PrintTo(const QKeySequence& key, std::ostream* os) {
    *os << key.toString().toStdString();
}

namespace {

// An editor that records the keys it is given.
struct KeyLog : QTextEdit {
    // Each key press that reached this editor, with its modifiers. An empty log means a shortcut
    // took the key before the editor saw it.
    std::vector<QKeySequence> keys;
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // QTest sends separate presses for held modifiers. Skipping them means Ctrl+P logs one
        // entry, Ctrl+P, rather than Ctrl and then Ctrl+P.
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt)
            keys.emplace_back(QKeyCombination(event->modifiers(), Qt::Key(event->key())));
        // The event is still handed on, so typed characters land in the text; the tests that read
        // toPlainText() depend on this.
        QTextEdit::keyPressEvent(event);
    }
};

// The main window. Its five items carry Ctrl+F, Ctrl+N, Ctrl+E, Ctrl+P and F5, and Ctrl+N's item
// is disabled.
struct MenuWindow : TForm {
    QMenuBar* MainMenu = new QMenuBar(this);
    QMenu* FileMenu = MainMenu->addMenu(QStringLiteral("&Acções"));
    QAction* FileNewItem = FileMenu->addAction(QStringLiteral("&Pesquisar Pacientes"));
    QAction* NovoPaciente1 = FileMenu->addAction(QStringLiteral("&Novo Paciente"));
    QAction* NovoExame1 = FileMenu->addAction(QStringLiteral("Novo &Exame"));
    QAction* FilePrintItem = FileMenu->addAction(QStringLiteral("&Imprimir"));
    QMenu* Ver1 = MainMenu->addMenu(QStringLiteral("&Ver"));
    QAction* Frases1 = Ver1->addAction(QStringLiteral("&Frases"));
    KeyLog* Editor = new KeyLog;
    // Trigger count per action. An action that never fired has no entry, so comparing the whole
    // map also proves that no other item ran.
    std::map<QAction*, int> runs;

    MenuWindow() {
        auto* layout = new QVBoxLayout(this);
        layout->setMenuBar(MainMenu);
        layout->addWidget(Editor);
        FileNewItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        NovoPaciente1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        // A disabled item whose key must still be swallowed without running anything.
        NovoPaciente1->setEnabled(false);
        NovoExame1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
        FilePrintItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        Frases1->setShortcut(QKeySequence(Qt::Key_F5));
        for (QAction* a : {FileNewItem, NovoPaciente1, NovoExame1, FilePrintItem, Frases1})
            connect(a, &QAction::triggered, this, [this, a] { ++runs[a]; });
        // Installed only after every item and shortcut above is set.
        InstallMainMenuShortcuts(this, MainMenu);
    }
};

// Another window, with a shortcut of its own on a main-menu key.
struct PickerWindow : QWidget {
    KeyLog* Edit1 = new KeyLog;
    // Binds the same Ctrl+F as FileNewItem. `ownFinds` must stay zero because the menu item wins.
    QShortcut* FindShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    int ownFinds = 0;
    PickerWindow() {
        (new QVBoxLayout(this))->addWidget(Edit1);
        QObject::connect(FindShortcut, &QShortcut::activated, this, [this] { ++ownFinds; });
    }
};

class ShortcutsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Both windows are made fresh for each test and placed apart, at x 0 and x 400.
        main = std::make_unique<MenuWindow>();
        picker = std::make_unique<PickerWindow>();
        place(main.get(), 0, 0);
        place(picker.get(), 400, 0);
    }
    void TearDown() override {
        // Both windows are destroyed before the base fixture tears down.
        main.reset();
        picker.reset();
        UiTest::TearDown();
    }

    // Activates the control's window and waits until it is active and the control has focus. Keys
    // sent before that could reach the wrong window.
    static void focus(QWidget* control) {
        control->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(control->window()));
        control->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([control] { return control->hasFocus(); }));
    }

    std::unique_ptr<MenuWindow> main;
    std::unique_ptr<PickerWindow> picker;
};

TEST_F(ShortcutsTest, MenuKeysActFromEveryWindowBeforeTheFocusedControl) {
    struct Case {
        const char* name;
        KeyLog* editor;
        QKeySequence key;
        QAction* item;
    } cases[] = {
        {"Ctrl+P in the picker", picker->Edit1, QKeySequence(Qt::CTRL | Qt::Key_P),
         main->FilePrintItem},
        {"Ctrl+E in the report editor", main->Editor, QKeySequence(Qt::CTRL | Qt::Key_E),
         main->NovoExame1},
        {"Ctrl+F in the picker", picker->Edit1, QKeySequence(Qt::CTRL | Qt::Key_F),
         main->FileNewItem},
        {"F5 in the picker", picker->Edit1, QKeySequence(Qt::Key_F5), main->Frases1},
        {"F5 in the report editor", main->Editor, QKeySequence(Qt::Key_F5), main->Frases1},
    };
    for (const Case& c : cases) {
        focus(c.editor);
        // The counts and the log are cleared after focusing, so each case sees only its own key.
        main->runs.clear();
        c.editor->keys.clear();
        QTest::keySequence(c.editor, c.key);
        EXPECT_EQ(main->runs, (std::map<QAction*, int>{{c.item, 1}})) << c.name;
        // An empty log shows the key was consumed rather than passed on to the editor.
        EXPECT_TRUE(c.editor->keys.empty()) << c.name;
    }
    // Ctrl+F was pressed in the picker in one case, yet its own shortcut never fired.
    EXPECT_EQ(picker->ownFinds, 0);
}

// For each editor, types "ab" and then Ctrl+N. The disabled item runs nothing, the log holds only
// A and B, and the text stays "ab".
TEST_F(ShortcutsTest, DisabledItemsKeyIsSwallowedAndDoesNothing) {
    for (KeyLog* editor : {picker->Edit1, main->Editor}) {
        focus(editor);
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
        EXPECT_TRUE(main->runs.empty());
        EXPECT_EQ(editor->keys,
                  (std::vector<QKeySequence>{QKeySequence(Qt::Key_A), QKeySequence(Qt::Key_B)}));
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("ab"));
    }
}

TEST_F(ShortcutsTest, KeysStopWhileTheMainWindowIsDisabled) {
    focus(picker->Edit1);
    // While the main window is disabled, Ctrl+P falls through to the picker's editor and is logged
    // there once.
    main->setEnabled(false);
    QTest::keyClick(picker->Edit1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(main->runs.empty());
    EXPECT_EQ(picker->Edit1->keys, std::vector<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_P)});
    main->setEnabled(true);
    QTest::keyClick(picker->Edit1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(main->runs[main->FilePrintItem], 1);
    // After re-enabling, Ctrl+P runs Print and the log stays at its single earlier entry.
    EXPECT_EQ(picker->Edit1->keys.size(), 1u);
}

TEST_F(ShortcutsTest, KeysStopWhileAModalBoxIsOpen) {
    QDialog box;
    auto* answer = new KeyLog;
    (new QVBoxLayout(&box))->addWidget(answer);
    box.setModal(true);
    box.setGeometry(0, 300, 200, 100);
    box.show();
    // Makes sure the box really is the active modal widget before testing that keys stop.
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    focus(answer);
    QTest::keyClick(answer, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(main->runs.empty());
    // The key goes to the modal box's editor instead of the menu.
    EXPECT_EQ(answer->keys.size(), 1u);
    box.close();
    focus(picker->Edit1);
    QTest::keyClick(picker->Edit1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(main->runs[main->FilePrintItem], 1);
}

TEST_F(ShortcutsTest, OtherKeysReachTheFocusedControl) {
    focus(picker->Edit1);
    QTest::keyClicks(picker->Edit1, QStringLiteral("Silva"));
    // Ctrl+A reaches the editor and selects "Silva", so typing "x" replaces it and leaves just
    // "x".
    QTest::keyClick(picker->Edit1, Qt::Key_A, Qt::ControlModifier); // select all: not a menu key
    QTest::keyClicks(picker->Edit1, QStringLiteral("x"));
    EXPECT_EQ(picker->Edit1->toPlainText(), QStringLiteral("x"));
    EXPECT_TRUE(main->runs.empty());
}

TEST_F(ShortcutsTest, ItemsAddedLaterAndRemovedMenus) {
    QAction* late = main->Ver1->addAction(QStringLiteral("&Conclusões"));
    late->setShortcut(QKeySequence(Qt::Key_F8));
    // A shortcut set on an item added after installation is still found, as is the disabled Ctrl+N
    // item. An unbound key gives nullptr.
    EXPECT_EQ(MainMenuActionFor(QKeySequence(Qt::Key_F8)), late);
    EXPECT_EQ(MainMenuActionFor(QKeySequence(Qt::CTRL | Qt::Key_N)), main->NovoPaciente1);
    EXPECT_EQ(MainMenuActionFor(QKeySequence(Qt::CTRL | Qt::Key_Q)), nullptr);
    RemoveMainMenuShortcuts(main->MainMenu);
    // After removal, lookups find nothing and Ctrl+P no longer runs Print.
    EXPECT_EQ(MainMenuActionFor(QKeySequence(Qt::Key_F8)), nullptr);
    focus(picker->Edit1);
    QTest::keyClick(picker->Edit1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(main->runs.empty());
}

TEST_F(ShortcutsTest, ExceptionInAMenuCommandIsShownAndTheKeyStillTaken) {
    // A second, guarded handler throws when Print triggers. The fixture's dialogs must show its
    // message in one box, and the editor must still not get the key.
    ConnectGuarded(main->FilePrintItem, &QAction::triggered, main.get(),
                   [] { throw std::runtime_error("printer not ready"); });
    focus(picker->Edit1);
    QTest::keyClick(picker->Edit1, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    EXPECT_EQ(dialogs->Boxes()[0].text, QStringLiteral("printer not ready"));
    EXPECT_TRUE(picker->Edit1->keys.empty());
}

} // namespace

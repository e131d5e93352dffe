/*
 * Tests hints, which reach the status line as the pointer or the menu highlight moves, and pop up
 * as tooltips only under a window whose show-hint flag is on. HintsTest builds two windows and
 * puts the pointer away from them. Its OnHint handler copies app->Hint() into the main window's
 * status label and counts calls, and pointTo reports how many calls one pointer move caused. The
 * steps show a call happens only when the hint text changes. The last test checks the lookup on
 * its own: own hint, status tip, nearest enclosing hint, and a toolbar button standing for its
 * action.
 */
#include "UiFixture.h"

#include "platform/ui/Forms.h"
#include "platform/ui/Hints.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The main window of the hint tests: a menu, a button with a hint, a panel
// with a hint around a label without one, and a status label without one.
struct HintWindow : TForm {
    // Members are initialised in declaration order. Each menu member uses the one above it, so
    // reordering them breaks construction.
    QMenuBar* MainMenu = new QMenuBar(this);
    QMenu* FileMenu = MainMenu->addMenu(QStringLiteral("&Acções"));
    QAction* FilePrintSetupItem = FileMenu->addAction(QStringLiteral("C&onfig. Impressora"));
    QAction* VerAntes1 = FileMenu->addAction(QStringLiteral("Ver Antes"));
    QAction* FileExitItem = FileMenu->addAction(QStringLiteral("&Saír"));
    QPushButton* ToolButton8 = new QPushButton(QStringLiteral("avançada"), this);
    QPushButton* ToolButton6 = new QPushButton(QStringLiteral("pré-visualisar"), this);
    QFrame* Panel1 = new QFrame(this);
    // Label1 has no hint of its own, so the pointer over it gives the panel's "painel".
    QLabel* Label1 = new QLabel(QStringLiteral("dentro"), Panel1);
    QLabel* StatusLine = new QLabel(this);

    HintWindow() {
        setObjectName(QStringLiteral("MainForm"));
        auto* layout = new QVBoxLayout(this);
        layout->setMenuBar(MainMenu);
        for (QWidget* w : {static_cast<QWidget*>(ToolButton8), static_cast<QWidget*>(ToolButton6),
                           static_cast<QWidget*>(Panel1), static_cast<QWidget*>(StatusLine)})
            layout->addWidget(w);
        auto* inner = new QVBoxLayout(Panel1);
        // The 20-pixel margins leave panel area around the label, which the {5, 5} step uses to
        // point at the panel itself.
        inner->setContentsMargins(20, 20, 20, 20);
        inner->addWidget(Label1);
        Panel1->setMinimumHeight(80);
        StatusLine->setMinimumHeight(30);
        SetHint(ToolButton8, QStringLiteral("pesquisa avançada de pacientes..."));
        SetHint(ToolButton6, QStringLiteral("pré-visualisar relatório"));
        SetHint(Panel1, QStringLiteral("painel"));
        // This item gets a status tip, not SetHint, yet the menu test still expects its text as
        // the hint. VerAntes1 has neither, so it gives an empty hint.
        FilePrintSetupItem->setStatusTip(QStringLiteral("Configurar a Impressora"));
        SetHint(FileExitItem, QStringLiteral("Exit this application"));
        // Only this window turns tooltips on. OtherWindow never does, so Edit1's hint reaches the
        // status line but pops up nothing.
        SetShowHint(this, true);
    }
};

// Another window of the program, whose controls show no tooltips.
struct OtherWindow : QWidget {
    QLineEdit* Edit1 = new QLineEdit(this);
    QLabel* Label2 = new QLabel(QStringLiteral("nome:"), this);
    OtherWindow() {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Edit1);
        layout->addWidget(Label2);
        SetHint(Edit1, QStringLiteral("nome do paciente"));
    }
};

// A point of the screen outside every window of these tests.
const QPoint kNowhere(350, 500);

class HintsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Each test starts with the pointer away from its windows.
        QCursor::setPos(kNowhere);
        QApplication::processEvents();
        main = std::make_unique<HintWindow>();
        other = std::make_unique<OtherWindow>();
        place(main.get(), 0, 0, 300, 320);
        place(other.get(), 400, 0);
        // Installed after both windows exist, because it writes to main->StatusLine.
        app->OnHint = [this](QObject*) {
            main->StatusLine->setText(app->Hint());
            ++events;
        };
    }
    void TearDown() override {
        // Any open tooltip is hidden before its widgets are destroyed.
        QToolTip::hideText();
        main.reset();
        other.reset();
        UiTest::TearDown();
    }

    // Rests the pointer on `widget` at `pos` (its centre by default) and
    // returns how many hint events that fired.
    int pointTo(QWidget* widget, QPoint pos = QPoint()) {
        const int before = events;
        QTest::mouseMove(widget, pos);
        return events - before;
    }

    std::unique_ptr<HintWindow> main;
    std::unique_ptr<OtherWindow> other;
    int events = 0;
};

TEST_F(HintsTest, HintUnderThePointerReachesTheStatusLine) {
    struct Step {
        const char* name;
        QWidget* target;
        QPoint pos;
        const char* hint;
        int events;
    } steps[] = {
        {"button", main->ToolButton8, {}, "pesquisa avançada de pacientes...", 1},
        {"second button", main->ToolButton6, {}, "pré-visualisar relatório", 1},
        {"label without hint in a panel", main->Label1, {}, "painel", 1},
        {"panel margin, same hint", main->Panel1, {5, 5}, "painel", 0},
        {"status line, no hint anywhere", main->StatusLine, {}, "", 1},
        {"control of another window", other->Edit1, {}, "nome do paciente", 1},
        {"its label without hint", other->Label2, {}, "", 1},
        {"back to the button", main->ToolButton8, {}, "pesquisa avançada de pacientes...", 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(pointTo(s.target, s.pos), s.events) << s.name;
        EXPECT_EQ(app->Hint(), QString::fromUtf8(s.hint)) << s.name;
        EXPECT_EQ(main->StatusLine->text(), QString::fromUtf8(s.hint)) << s.name;
    }
}

TEST_F(HintsTest, LeavingTheProgramsWindowsEmptiesTheHint) {
    pointTo(main->ToolButton8);
    ASSERT_FALSE(app->Hint().isEmpty());
    // Only moving the pointer outside every window of the program clears the hint. No widget is
    // involved.
    QCursor::setPos(kNowhere);
    QApplication::processEvents();
    EXPECT_EQ(app->Hint(), QString());
}

TEST_F(HintsTest, HighlightedMenuItemsHintReachesTheStatusLine) {
    pointTo(main->ToolButton8);
    // Open the menu from the menu bar, as the user does.
    QMenuBar* bar = main->MainMenu;
    // The click lands on the centre of the menu's title in the bar, so the menu opens the way the
    // user opens it.
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(main->FileMenu->menuAction()).center());
    QMenu* menu = main->FileMenu;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    struct Step {
        QAction* item;
        const char* hint;
    } steps[] = {
        {main->FilePrintSetupItem, "Configurar a Impressora"},
        {main->VerAntes1, ""},
        {main->FileExitItem, "Exit this application"},
        {main->FilePrintSetupItem, "Configurar a Impressora"},
    };
    for (const Step& s : steps) {
        const int before = events;
        QTest::mouseMove(menu, menu->actionGeometry(s.item).center());
        EXPECT_EQ(app->Hint(), QString::fromUtf8(s.hint)) << s.item->text().toStdString();
        EXPECT_EQ(events - before, 1) << s.item->text().toStdString();
        // A further move over the same item changes nothing.
        QTest::mouseMove(menu, menu->actionGeometry(s.item).center() + QPoint(2, 0));
        EXPECT_EQ(app->Hint(), QString::fromUtf8(s.hint));
        EXPECT_EQ(events - before, 1);
    }
    // Keys move the highlight too.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->activeAction(), main->VerAntes1);
    EXPECT_EQ(app->Hint(), QString());
    menu->close();
}

TEST_F(HintsTest, HintsPopUpOnlyWhereTheWindowShowsThem) {
    auto askToolTip = [](QWidget* w) {
        // Builds the tooltip request Qt sends when the pointer rests over the centre of a widget.
        QHelpEvent help(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QApplication::sendEvent(w, &help);
    };
    askToolTip(other->Edit1);
    // Edit1 has a hint, but OtherWindow never turned on show-hint, so no tooltip appears.
    EXPECT_FALSE(QToolTip::isVisible());
    askToolTip(main->Label1);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("painel"));
    askToolTip(main->ToolButton8);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("pesquisa avançada de pacientes..."));

    // Switched off for the whole program, the same control shows nothing.
    QToolTip::hideText();
    // Hiding may complete only on later events, so the test waits until the tooltip is gone before
    // switching tooltips off.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    // Switched off for the whole application, tooltips stay off even inside HintWindow, whose own
    // flag is on.
    app->SetShowHint(false);
    askToolTip(main->ToolButton8);
    EXPECT_FALSE(QToolTip::isVisible());
    // The status line still follows the pointer.
    EXPECT_EQ(pointTo(main->ToolButton6), 1);
    EXPECT_EQ(app->Hint(), QStringLiteral("pré-visualisar relatório"));
}

TEST(HintLookup, OwnOrNearestEnclosing) {
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* inner = new QWidget(panel);
    auto* edit = new QLineEdit(inner);
    SetHint(&window, QStringLiteral("janela"));
    // With nothing set nearer, the edit takes the hint of the outermost window. A nearer panel
    // hint then wins.
    EXPECT_EQ(EffectiveHint(edit), QStringLiteral("janela"));
    SetHint(panel, QStringLiteral("painel"));
    EXPECT_EQ(EffectiveHint(edit), QStringLiteral("painel"));
    edit->setStatusTip(QStringLiteral("dica"));
    EXPECT_EQ(EffectiveHint(edit), QStringLiteral("dica"));
    SetHint(edit, QStringLiteral("própria"));
    EXPECT_EQ(EffectiveHint(edit), QStringLiteral("própria"));
    // Clearing the own hint with an empty string falls back to the panel, not to the status tip
    // "dica" set earlier.
    SetHint(edit, QString());
    EXPECT_EQ(EffectiveHint(edit), QStringLiteral("painel"));
    EXPECT_EQ(EffectiveHint(nullptr), QString());

    // A toolbar button stands for its action.
    QToolBar bar;
    QAction* search = bar.addAction(QStringLiteral("pacientes"));
    SetHint(search, QStringLiteral("pesquisa de paciente"));
    EXPECT_EQ(EffectiveHint(bar.widgetForAction(search)), QStringLiteral("pesquisa de paciente"));
    QAction* plain = bar.addAction(QStringLiteral("exames"));
    // An action without a hint gives an empty result.
    EXPECT_EQ(EffectiveHint(bar.widgetForAction(plain)), QString());

    EXPECT_FALSE(ShowsHint(edit));
    SetShowHint(&window, true);
    EXPECT_TRUE(ShowsHint(edit));
    // The nearest setting wins: inner's false overrides the window's true for the edit inside it.
    SetShowHint(inner, false);
    EXPECT_FALSE(ShowsHint(edit));
}

} // namespace

/*
 * Tests the About box reached from the main window's help menu: its layout, its window kind, and
 * how it opens, closes and is freed. AboutBoxTest builds on MainWindowTest, so each test starts
 * with the main window active over the demo database. OpenBox drives the menu with the mouse and
 * returns a QPointer, which lets a test watch the box being deleted apart from the global
 * FormAcerca that the program clears. The tests check that the menu item stays greyed while a box
 * exists, that every closing key frees the box, and that the box is modeless. AboutBoxAtExitTest
 * runs the whole program through ProgramMain instead, to check a box still open at exit.
 */
#include "WorkspaceFixture.h"

#include "platform/ui/Application.h"
#include "workspace/Main.h"
#include "workspace/ProgramMain.h"
#include "workspace/acerca.h"

#include <QFontInfo>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// The About box as the user opens it from the help menu.
class AboutBoxTest : public MainWindowTest {
protected:
    // Opens the help menu and clicks "A&cerca de...".
    static void ClickAboutItem() {
        // The bar is clicked at the centre of the help entry, so the menu opens as a user's click
        // opens it rather than through a direct call.
        QMenuBar* bar = MainForm->MainMenu;
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(MainForm->Ajuda1->menuAction()).center());
        QMenu* menu = MainForm->Ajuda1;
        // The popup must be exposed before the second click, or the item's geometry would be
        // clicked on a menu that is not yet on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(MainForm->Acercade1).center());
    }
    static QPointer<TFormAcerca> OpenBox() {
        ClickAboutItem();
        // A null return lets the caller's ASSERT_TRUE stop the test instead of using a box that
        // was never made.
        if (!FormAcerca)
            return nullptr;
        // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions
        // returning void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(FormAcerca));
        return FormAcerca;
    }
};

TEST_F(AboutBoxTest, BoxWithItsTextsPictureAndButton) {
    // No box exists before the first click; the box is made on demand, not at start-up.
    ASSERT_EQ(FormAcerca, nullptr);
    const QPointer<TFormAcerca> box = OpenBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Acerca de..."));
    EXPECT_EQ(box->size(), QSize(319, 247));
    // Equal minimum and maximum sizes keep the box from being resized.
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    const Qt::WindowFlags flags = box->windowFlags();
    // Only the window-type bits are compared, since the hints share the same flags value.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // With CustomizeWindowHint set and these hints cleared, the title bar has no buttons, leaving
    // the Sair button and its keys as the ways to close the box.
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint));
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(box->font().family(), QStringLiteral("MS Sans Serif"));

    // The picture is 320 by 249 inside a 319 by 247 box, so it overhangs the client area by one
    // pixel across and two down and covers all of it.
    EXPECT_EQ(box->Image2->geometry(), QRect(0, 0, 320, 249));
    EXPECT_EQ(box->Image2->pixmap().size(), QSize(320, 249));

    const QColor black(0, 0, 0);
    // Rows are listed in stacking order, each with the label's position, text, text colour and
    // weight.
    const struct {
        QLabel* label;
        QPoint at;
        const char* text;
        QColor color;
        bool bold;
    } labels[] = {
        {box->Label1, {4, 16}, "Vestrel", black, false},
        {box->Label6, {209, 28}, "geral@example.org", black, false},
        {box->Label7,
         {2, 50},
         "_______________________________________________________",
         black,
         false},
        {box->Label8, {75, 78}, "Nome do Produto : Ulmaro", black, true},
        {box->Label9, {114, 96}, "Versão 1.0.0.0 (SA)", black, false},
        {box->Label15, {216, 14}, "www.example.org", black, false},
        {box->Label2, {4, 16}, "V", QColor(255, 0, 0), false},
    };
    // Starting from the picture, so the first label must be stacked above it.
    QWidget* below = box->Image2;
    for (const auto& l : labels) {
        SCOPED_TRACE(l.label->objectName().toStdString());
        EXPECT_EQ(l.label->pos(), l.at);
        EXPECT_EQ(l.label->text(), QString::fromUtf8(l.text));
        EXPECT_EQ(l.label->palette().color(QPalette::WindowText), l.color);
        EXPECT_EQ(l.label->font().bold(), l.bold);
        // No filled background, so the picture shows around each label's text.
        EXPECT_FALSE(l.label->autoFillBackground());
        // The width must reach the size hint, or the text would be clipped; the fixture's font
        // substitution makes that hint match the screen.
        EXPECT_GE(l.label->width(), l.label->sizeHint().width());
        // Drawn in the order of the table, each over the one before.
        EXPECT_GT(box->children().indexOf(l.label), box->children().indexOf(below));
        below = l.label;
    }
    // The underline label runs past the box's right edge, so its line is cut off at the border.
    EXPECT_GT(box->Label7->geometry().right(), box->width());
    // The maker's name and initials in the fixed-width face standing in for
    // the classic system face, the initials over the name's start.
    for (QLabel* label : {box->Label1, box->Label2}) {
        EXPECT_EQ(label->font().family(), QStringLiteral("Fixedsys"));
        EXPECT_EQ(label->font().pointSize(), 9);
        // QFontInfo describes the font actually resolved, so this fails when no fixed-pitch face
        // stands in on the machine.
        EXPECT_TRUE(QFontInfo(label->font()).fixedPitch());
    }
    // Both labels sit at (4, 16) in the same face, so the red "V" covers the first letter of
    // "Vestrel" exactly.
    EXPECT_TRUE(box->Label1->text().startsWith(box->Label2->text()));

    EXPECT_EQ(box->BitBtn1->geometry(), QRect(125, 194, 68, 26));
    EXPECT_EQ(box->BitBtn1->text(), QStringLiteral("&Sair"));
    EXPECT_FALSE(box->BitBtn1->icon().isNull());
    // The button holds the focus on opening, which is why Enter and Space act on it.
    EXPECT_TRUE(box->BitBtn1->hasFocus());
    // Stacked after the last label, so no label covers the button.
    EXPECT_GT(box->children().indexOf(box->BitBtn1), box->children().indexOf(box->Label2));
}

TEST_F(AboutBoxTest, TheWholeBoxFrameIncludedIsCentredOnTheScreen) {
    const QPointer<TFormAcerca> box = OpenBox();
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    const QRect frame = box->frameGeometry();
    const QRect screen = box->screen()->availableGeometry();
    // Without a frame, frame and client geometry match and the test could not tell which one was
    // centred.
    ASSERT_GT(frame.width(), box->width()) << "the platform draws a frame";
    // One pixel of slack absorbs QRect::center rounding when the frame and the screen differ in
    // parity.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1) << frame.x();
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1) << frame.y();
}

TEST_F(AboutBoxTest, TheItemIsGreyedWhileTheBoxIsOpenAndEachOpeningMakesANewBox) {
    EXPECT_TRUE(MainForm->Acercade1->isEnabled());
    QPointer<TFormAcerca> first = OpenBox();
    ASSERT_TRUE(first);
    // The item is disabled while a box exists, so a second box cannot be opened over the first.
    EXPECT_FALSE(MainForm->Acercade1->isEnabled());
    EXPECT_TRUE(first->isVisible());

    QTest::mouseClick(first->BitBtn1, Qt::LeftButton);
    // Hiding and re-enabling happen within the click; deletion comes later, hence the wait below.
    EXPECT_TRUE(MainForm->Acercade1->isEnabled());
    EXPECT_FALSE(first->isVisible());
    // Freed once the click has been handled; nothing refers to it any more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    // The program clears its global as well as deleting the box.
    EXPECT_EQ(FormAcerca, nullptr);

    // The box stays on top and held the focus, so the main window is activated again before the
    // menu is clicked.
    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    const QPointer<TFormAcerca> second = OpenBox();
    ASSERT_TRUE(second);
    EXPECT_FALSE(MainForm->Acercade1->isEnabled());
    // No message box appeared while opening, closing and reopening.
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(AboutBoxTest, EscAltSEnterAndSpaceCloseTheBoxAsTheButtonDoes) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier},
        {"Alt+S", Qt::Key_S, Qt::AltModifier},
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        // Each round starts as a fresh test does: main window active, then a new box.
        MainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
        QPointer<TFormAcerca> box = OpenBox();
        ASSERT_TRUE(box);
        // Alt+S matches the "&Sair" mnemonic; each key must free the box just as the button click
        // does.
        QTest::keyClick(box->BitBtn1, k.key, k.modifiers);
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }));
        EXPECT_TRUE(MainForm->Acercade1->isEnabled());
    }
}

TEST_F(AboutBoxTest, TheMainWindowStaysUsableWhileTheBoxIsOpen) {
    const QPointer<TFormAcerca> box = OpenBox();
    ASSERT_TRUE(box);
    // No modal widget exists, so input to the main window is not blocked.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    const QString before = MainForm->DBEdit1->text();
    // Moving to the next patient must change the shown name, proving the navigator still acts.
    QTest::mouseClick(MainForm->DBNavigator1->Button(nbNext), Qt::LeftButton);
    EXPECT_NE(MainForm->DBEdit1->text(), before);
    QTest::mouseClick(MainForm->DBEdit1, Qt::LeftButton);
    QTest::keyClick(MainForm->DBEdit1, Qt::Key_End);
    QTest::keyClicks(MainForm->DBEdit1, QStringLiteral(" x"));
    // The typed " x" reads back as " X", so this field shows its text in upper case.
    EXPECT_TRUE(MainForm->DBEdit1->text().endsWith(QStringLiteral(" X")));
    EXPECT_EQ(DataModule1->TablePac->State(), TDataSetState::dsEdit);
    // Cancelling drops the edit, so the demo data stays as it was.
    QTest::mouseClick(MainForm->DBNavigator1->Button(nbCancel), Qt::LeftButton);

    // Using the main window neither closes the box nor re-enables the item.
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(MainForm->Acercade1->isEnabled());
}

// An About box left open when the program ends goes with it.
class AboutBoxAtExitTest : public WorkspaceTest {};

TEST_F(AboutBoxAtExitTest, ABoxLeftOpenIsFreedWhenTheProgramEnds) {
    CreateDemoDatabase();
    QPointer<TFormAcerca> box;
    bool shown = false;
    // The callback runs at each start-up step and acts only at "Run"; the zero timer delays its
    // work until the event loop is running.
    const int exitCode = ProgramMain([&](const StartupStep& step) {
        if (step.name != QLatin1String("Run"))
            return;
        QTimer::singleShot(0, [&] {
            // The action is triggered directly, because this test has no fixture to wait for
            // windows.
            MainForm->Acercade1->trigger();
            box = FormAcerca;
            shown = box && box->isVisible();
            // Closing the main window ends the program while the box is still open.
            MainForm->close();
        });
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(shown);
    // Both the box and the two globals must be gone once ProgramMain returns.
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(FormAcerca, nullptr);
    EXPECT_EQ(MainForm, nullptr);
}

} // namespace

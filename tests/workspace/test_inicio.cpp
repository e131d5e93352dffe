/*
 * Checks the splash window built by TFormInicio: frameless and always on top, one white panel
 * filling the whole 357 by 320 window, a progress bar at zero, and the pictures and labels placed
 * on that panel. Each test builds a fresh splash on the WorkspaceTest fixture and reads widget
 * properties directly. The second test also builds the main window, so the splash's web address
 * can be compared with the main window's status line.
 */
#include "WorkspaceFixture.h"

#include "workspace/Inicio.h"
#include "workspace/Main.h"

#include <QFontInfo>
#include <memory>

namespace {

using SplashTest = WorkspaceTest;

TEST_F(SplashTest, IsABorderlessWindowOnTopWithTheBarAtZero) {
    TFormInicio splash;
    EXPECT_EQ(splash.objectName(), QStringLiteral("FormInicio"));
    EXPECT_EQ(splash.size(), QSize(357, 320));
    const Qt::WindowFlags flags = splash.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Children managed by a layout get their geometry only when the layout is activated, so
    // Panel1's rectangle is read after this call.
    splash.layout()->activate();
    EXPECT_EQ(splash.Panel1->geometry(), QRect(0, 0, 357, 320));
    EXPECT_EQ(splash.Panel1->palette().color(QPalette::Window), QColor(Qt::white));

    EXPECT_EQ(splash.ProgressBar1->minimum(), 0);
    EXPECT_EQ(splash.ProgressBar1->maximum(), 10);
    EXPECT_EQ(splash.ProgressBar1->value(), 0);
    // Step is a dynamic property read through property(). A step of 1 over the range 0..10 means
    // ten steps take the bar from empty to full.
    EXPECT_EQ(splash.ProgressBar1->property("Step").toInt(), 1);
    EXPECT_EQ(splash.ProgressBar1->geometry(), QRect(21, 290, 157, 13));
}

TEST_F(SplashTest, PicturesTitleAndTexts) {
    TFormInicio splash;
    EXPECT_EQ(splash.Image2->pixmap().size(), QSize(120, 93));
    EXPECT_EQ(splash.Image2->pos(), QPoint(8, 8));
    EXPECT_EQ(splash.Image1->pixmap().size(), QSize(150, 222));
    EXPECT_EQ(splash.Image1->pos(), QPoint(184, 80));
    EXPECT_EQ(splash.Label4->text(), QStringLiteral("Relatório Ulmaro / Fetal"));
    EXPECT_TRUE(splash.Label4->wordWrap());

    // The web address is the one of the main window's status line.
    TMainForm main;
    EXPECT_EQ(splash.Label1->text(), main.StatusPanel2->text());
    EXPECT_EQ(splash.Label1->pos(), QPoint(160, 34));
    EXPECT_TRUE(splash.Label1->font().bold());

    // Each black line of the title lies over a grey copy 3 pixels to the
    // right and down, drawn first (lower in the stacking order).
    const QObjectList& order = splash.Panel1->children();
    // Pairs each black title line with its grey shadow, so the same checks run for both lines of
    // the title.
    struct Line {
        QLabel* black;
        QLabel* grey;
    } lines[] = {{splash.Label3, splash.Label5}, {splash.Label6, splash.Label2}};
    QString title;
    for (const Line& line : lines) {
        EXPECT_EQ(line.grey->text(), line.black->text());
        EXPECT_EQ(line.grey->pos(), line.black->pos() + QPoint(3, 3));
        // Sibling widgets are painted in the order of their parent's children list. The grey copy
        // must have the lower index so the black text is painted over it.
        EXPECT_LT(order.indexOf(line.grey), order.indexOf(line.black));
        EXPECT_EQ(line.black->palette().color(QPalette::WindowText), QColor(Qt::black));
        EXPECT_EQ(line.grey->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        EXPECT_EQ(line.black->font().pointSize(), 20);
        title += line.black->text();
    }
    // The black lines joined in table order must spell the whole title, so Label3 holds the first
    // part and Label6 the rest.
    EXPECT_EQ(title, QStringLiteral("Ulmaro"));
    EXPECT_EQ(splash.Label3->pos(), QPoint(56, 168));
    EXPECT_EQ(splash.Label6->pos(), QPoint(32, 200));
}

} // namespace

/*
 * Tests the date picker and form activation under fixed Portuguese-style date formats. The fixture
 * puts a long-format picker on a shown, active form and logs its `Date()` on every `OnChange`.
 * Changes made by code must leave that log empty, while key steps, calendar choices and typed
 * digits add to it with the stored time of day kept. The formats are reset to the system's in
 * `TearDown`, since `SetFormatSettings` outlives the test.
 */
#include "UiFixture.h"

#include "platform/core/DateTime.h"
#include "platform/ui/DateTimePicker.h"
#include "platform/ui/Forms.h"
#include "support/DatePickerInput.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <vector>

namespace {

class DateTimePickerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        TFormatSettings s = FormatSettings();
        s.ShortDateFormat = QStringLiteral("dd-MM-yyyy");
        s.LongDateFormat = QStringLiteral("dddd, d 'de' MMMM 'de' yyyy");
        SetFormatSettings(s);
        form.setGeometry(100, 100, 300, 200);
        box = new TDateTimePicker(&form);
        box->setGeometry(20, 20, 223, 21);
        box->SetDateFormat(TDTDateFormat::dfLong);
        // The log records `Date()` at each change, including the time of day, so tests can check
        // that the time survives the user's edits.
        box->OnChange = [this](QObject*) { changes.push_back(box->Date()); };
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        box->setFocus();
    }
    void TearDown() override {
        SetFormatSettings(SystemFormatSettings());
        UiTest::TearDown();
    }

    QWidget form;
    TDateTimePicker* box = nullptr;
    std::vector<TDateTime> changes;
};

// `SetDate` takes only the date part of its argument: the 18:00 given is dropped and the stored
// 02:01:56.671 is kept. Changes made by code raise no `OnChange`.
TEST_F(DateTimePickerTest, CodeReplacesTheDateKeepsTheTimeAndRaisesNoChange) {
    const TDateTime stored = EncodeDate(2003, 5, 19) + EncodeTime(2, 1, 56, 671);
    box->SetDateTime(stored);
    EXPECT_EQ(box->Date(), stored);
    box->SetDate(EncodeDate(2025, 1, 1) + EncodeTime(18, 0, 0, 0));
    EXPECT_EQ(box->Date(), EncodeDate(2025, 1, 1) + EncodeTime(2, 1, 56, 671));
    EXPECT_TRUE(changes.empty());
    // The long format is rendered through the box's locale, so the expected text comes from that
    // same locale rather than a fixed string.
    EXPECT_EQ(box->text(),
              box->locale().toString(QDate(2025, 1, 1), FormatSettings().LongDateFormat));
    box->SetDateFormat(TDTDateFormat::dfShort);
    EXPECT_EQ(box->text(), QStringLiteral("01-01-2025"));
}

// Up in the day section steps the date by one day and counts as a user change, with the time of
// day kept.
TEST_F(DateTimePickerTest, TheUsersStepsAndChoicesAreChangesWithTheTimeOfDay) {
    box->SetDateTime(EncodeDate(2025, 1, 1) + EncodeTime(2, 1, 56, 671));
    box->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(box, Qt::Key_Up);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back(), EncodeDate(2025, 1, 2) + EncodeTime(2, 1, 56, 671));

    // The calendar drops down from the box's left edge; a day chosen there is a change.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    // The calendar is opened by a click near the box's right edge, where the drop-down button
    // sits.
    QCalendarWidget* calendar = box->calendarWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }));
    // Within the style's frame of the box's left edge, far from its right edge.
    EXPECT_NEAR(calendar->window()->geometry().left(), box->mapToGlobal(QPoint(0, 0)).x(), 3);
    calendar->setSelectedDate(QDate(2020, 2, 29));
    QTest::keyClick(calendar->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calendar->isVisible(); }));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back(), EncodeDate(2020, 2, 29) + EncodeTime(2, 1, 56, 671));
}

// Typed text that names no real date must never reach the box or the log as an invalid date; a
// valid text may be kept instead.
TEST_F(DateTimePickerTest, TextThatIsNoDateChangesNothing) {
    box->SetDateFormat(TDTDateFormat::dfShort);
    box->SetDate(EncodeDate(2025, 1, 1));
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("31-02-2025"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_NE(DateOf(box->Date()), QDate(2025, 2, 31));
    for (TDateTime change : changes)
        EXPECT_TRUE(DateOf(change).isValid());
    EXPECT_TRUE(box->date().isValid());
}

TEST_F(DateTimePickerTest, DigitsTypedIntoAPartReplaceItUnderThePortugueseNames) {
    box->setLocale(QLocale(QStringLiteral("pt_PT")));
    const TDateTime timeOfDay = EncodeTime(2, 1, 56, 671);
    // Each case starts from a date, selects one part, types digits and expects the resulting date,
    // the long-format text and the part's text still selected. When the result would not exist,
    // the day is clamped to the month's last: 31 typed in November gives 30, and month 2 from the
    // 31st gives the 28th. For "93", the 9 and 3 together are no day, so the 3 alone is taken.
    const struct {
        QDate start;
        DateBoxPart part;
        const char* typed;
        QDate expected;
        const char* selected; // the part, still selected for the next digits
    } cases[] = {
        {QDate(2026, 12, 14), DateBoxPart::Day, "24", QDate(2026, 12, 24), "24"},
        {QDate(2026, 12, 14), DateBoxPart::Day, "30", QDate(2026, 12, 30), "30"},
        {QDate(2026, 12, 13), DateBoxPart::Day, "24", QDate(2026, 12, 24), "24"}, // domingo
        {QDate(2026, 12, 11), DateBoxPart::Day, "7", QDate(2026, 12, 7), "7"},
        {QDate(2026, 12, 11), DateBoxPart::Day, "93", QDate(2026, 12, 3), "3"}, // 93 is no day
        {QDate(2026, 11, 11), DateBoxPart::Day, "31", QDate(2026, 11, 30),
         "30"}, // the month's last
        {QDate(2026, 12, 14), DateBoxPart::Month, "05", QDate(2026, 5, 14), "maio"},
        {QDate(2026, 12, 14), DateBoxPart::Month, "11", QDate(2026, 11, 14), "novembro"},
        {QDate(2026, 12, 13), DateBoxPart::Month, "3", QDate(2026, 3, 13), "março"},
        {QDate(2026, 12, 31), DateBoxPart::Month, "2", QDate(2026, 2, 28), "fevereiro"},
        {QDate(2026, 12, 14), DateBoxPart::Year, "2025", QDate(2025, 12, 14), "2025"},
        {QDate(2026, 12, 13), DateBoxPart::Year, "1999", QDate(1999, 12, 13), "1999"},
    };
    // Each case resets the date and then clears the log, so `SetDateTime` adds nothing and the
    // last entry is the typed change.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " from " + c.start.toString().toStdString());
        box->SetDateTime(FromQDate(c.start) + timeOfDay);
        changes.clear();
        SelectDatePart(box, c.part);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->date(), c.expected);
        EXPECT_EQ(box->text(), box->locale().toString(c.expected, FormatSettings().LongDateFormat));
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back(), FromQDate(c.expected) + timeOfDay);
        // The selection stays on the edited part (the Portuguese month name for months), so
        // further digits replace it again.
        EXPECT_EQ(box->findChild<QLineEdit*>()->selectedText(), QString::fromUtf8(c.selected));
    }

    // The short date's parts, typed the same way.
    box->SetDateFormat(TDTDateFormat::dfShort);
    box->SetDate(EncodeDate(2026, 12, 14));
    SelectDatePart(box, DateBoxPart::Day);
    QTest::keyClicks(box, QStringLiteral("24"));
    SelectDatePart(box, DateBoxPart::Month);
    QTest::keyClicks(box, QStringLiteral("06"));
    SelectDatePart(box, DateBoxPart::Year);
    QTest::keyClicks(box, QStringLiteral("2023"));
    EXPECT_EQ(box->text(), QStringLiteral("24-06-2023"));
}

// A form runs its activation when it becomes the program's active window.
class ActivationTest : public UiTest {};

TEST_F(ActivationTest, ShowingAndComingBackFromAnotherWindowActivateTheForm) {
    TForm form;
    int activations = 0;
    form.OnActivate = [&](QObject* sender) {
        EXPECT_EQ(sender, &form);
        ++activations;
    };
    QWidget other;
    place(&other, 500, 100);
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    place(&form, 100, 100);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(activations, 1);
    // Already active: asking again is no activation.
    form.raise();
    form.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(activations, 1);

    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(activations, 2);

    // A popup of the form is not another window.
    auto* box = new TDateTimePicker(&form);
    box->setGeometry(10, 10, 200, 21);
    box->show();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->calendarWidget()->isVisible(); }));
    QTest::keyClick(box->calendarWidget()->focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->calendarWidget()->isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(activations, 2);

    // An error in the handler is shown like any handler's.
    form.OnActivate = [](QObject*) { throw std::runtime_error("falhou"); };
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(dialogs->Texts(), std::vector<QString>{QStringLiteral("falhou")});
}

} // namespace

/*
 * Tests the date and time layer and the component registry. Day numbers count from 1899-12-30 with
 * the time as the fraction of a day, and texts follow the format settings that TestEnvironment
 * installs for each test. Bindings by "Owner.Child" name run as soon as the object is registered,
 * whether that happens before or after the Bind call.
 */
#include "platform/core/Component.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Portuguese formats and a fixed clock, restored afterwards.
class CoreTest : public ::testing::Test {
protected:
    TestEnvironment env;
};

TEST_F(CoreTest, DayNumbersFollowThe1899Epoch) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    // 2025-01-01 is 45658 days after the epoch, and .75 of a day is 18:00.
    EXPECT_EQ(EncodeDate(2025, 1, 1), 45658.0);
    EXPECT_EQ(DateOf(45658.75), QDate(2025, 1, 1));
    EXPECT_EQ(TimeOf(45658.75), QTime(18, 0));
    // Before the epoch the fraction still counts forward from the day.
    EXPECT_EQ(DateOf(-1.25), QDate(1899, 12, 29));
    // -1.25 is read as day -1 plus a quarter day, so the time is 06:00 rather than 18:00.
    EXPECT_EQ(TimeOf(-1.25), QTime(6, 0));
    // An impossible day throws instead of rolling over into March.
    EXPECT_THROW(EncodeDate(2025, 2, 30), EConvertError);
}

TEST_F(CoreTest, IsoRoundTripKeepsMilliseconds) {
    TDateTime value = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999);
    EXPECT_EQ(DateTimeToIso(value), QStringLiteral("2024-02-29 23:59:59.999"));
    TDateTime back = 0;
    ASSERT_TRUE(IsoToDateTime(DateTimeToIso(value), &back));
    EXPECT_EQ(DateTimeToIso(back), DateTimeToIso(value));
    ASSERT_TRUE(IsoToDateTime(QStringLiteral("2024-03-01"), &back));
    EXPECT_EQ(back, EncodeDate(2024, 3, 1));
    // Every bad text, including a real time on an impossible day, returns false rather than
    // throwing.
    for (const char* bad : {"", "2024-13-01", "yesterday", "2024-02-30 10:00"})
        EXPECT_FALSE(IsoToDateTime(QString::fromLatin1(bad), &back)) << bad;
}

TEST_F(CoreTest, DateTextsUseTheFormatSettings) {
    TDateTime day = EncodeDate(2024, 3, 5);
    EXPECT_EQ(DateToStr(day), QStringLiteral("05-03-2024"));
    // With no time part, DateTimeToStr prints the date alone.
    EXPECT_EQ(DateTimeToStr(day), QStringLiteral("05-03-2024"));
    EXPECT_EQ(DateTimeToStr(day + EncodeTime(14, 30, 0, 0)), QStringLiteral("05-03-2024 14:30:00"));
    // Single-digit day and month are accepted, and at 90 the seconds may be left out.
    EXPECT_EQ(StrToDate(QStringLiteral("5-3-2024")), day);
    EXPECT_EQ(StrToDateTime(QStringLiteral("05-03-2024 14:30")), day + EncodeTime(14, 30, 0, 0));
    EXPECT_THROW(StrToDate(QStringLiteral("31-02-2024")), EConvertError);
    EXPECT_THROW(StrToDate(QStringLiteral("abc")), EConvertError);
}

TEST_F(CoreTest, FormatFloatPatterns) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"###,###", 0, ""},           {"###,###", 999, "999"},
        {"###,###", 3500, "3.500"},   {"###,###", 1234567, "1.234.567"},
        {"###,###", -3500, "-3.500"}, {"0.00", 2.5, "2,50"},
        {"#.##", 2.5, "2,5"},         {"0", 0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.format), c.value), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
}

TEST_F(CoreTest, ClockCanBeReplaced) {
    // Now returns whatever the replaced clock gives, here noon of 2025-01-01, and Date keeps only
    // its whole day.
    SetClock([] { return EncodeDate(2025, 1, 1) + 0.5; });
    EXPECT_EQ(Now(), 45658.5);
    EXPECT_EQ(Date(), 45658.0);
}

// Paths are matched without regard to case. A callback runs at once when its target exists, runs
// on a later Register otherwise, and never runs for a name that is never registered.
TEST(ComponentRegistryTest, BindsNowLaterOrNever) {
    ComponentRegistry& registry = ComponentRegistry::instance();
    registry.Clear();
    QObject early;
    early.setObjectName(QStringLiteral("Early"));
    TComponent earlyChild(&early, QStringLiteral("SourceA"));
    registry.Register(&early);

    QObject* boundNow = nullptr;
    QObject* boundLater = nullptr;
    bool boundNever = false;
    QObject holder;
    registry.Bind(QStringLiteral("early.sourcea"), &holder, [&](QObject* o) { boundNow = o; });
    registry.Bind(QStringLiteral("Late.SourceB"), &holder, [&](QObject* o) { boundLater = o; });
    registry.Bind(QStringLiteral("Missing.X"), &holder, [&](QObject*) { boundNever = true; });
    EXPECT_EQ(boundNow, &earlyChild);
    EXPECT_EQ(boundLater, nullptr);

    QObject late;
    late.setObjectName(QStringLiteral("Late"));
    TComponent lateChild(&late, QStringLiteral("SourceB"));
    registry.Register(&late);
    EXPECT_EQ(boundLater, &lateChild);
    EXPECT_FALSE(boundNever);
    // The registry is a singleton, so it is cleared before these stack objects go out of scope.
    registry.Clear();
}

} // namespace

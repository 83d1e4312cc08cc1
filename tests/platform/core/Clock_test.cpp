/*
 * Pins down the calendar arithmetic of DateTime, a tick count that starts at 0001-01-01, and the
 * two clocks that hand out such values. Parts, ticks and text are checked against each other, so
 * an error in one conversion shows up as a mismatch with another. FixedClock moves only when told
 * to, so its readings can be compared exactly, while SystemClock can only be checked for a
 * plausible range.
 */
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DateTimeTest, TicksCountFromYearOne) {
    EXPECT_EQ(DateTime::FromParts(2024, 5, 1, 10, 0, 0).ticks, 638501544000000000LL);
    EXPECT_EQ(DateTime::FromParts(1, 1, 1).ticks, 0);
    // 719162 days lie between year one and this date; times 864000000000 ticks a day that gives
    // the count.
    EXPECT_EQ(DateTime::FromParts(1970, 1, 1).ticks, 621355968000000000LL);
    EXPECT_EQ(DateTime::FromParts(1, 1, 2).ticks, DateTime::TicksPerDay);
}

TEST(DateTimeTest, PartsOfAnInstant) {
    DateTime t = DateTime::FromParts(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(t.Year(), 2024);
    EXPECT_EQ(t.Month(), 2);
    EXPECT_EQ(t.Day(), 29);
    EXPECT_EQ(t.Hour(), 23);
    EXPECT_EQ(t.Minute(), 59);
    EXPECT_EQ(t.Second(), 58);
    // 31 days of January plus 29 of February.
    EXPECT_EQ(t.DayOfYear(), 60);
    EXPECT_EQ(t.Date(), DateTime::FromParts(2024, 2, 29));
    // The carry runs through minute, hour, day and month, and must know that February has 29 days
    // here.
    EXPECT_EQ(t.AddSeconds(2).Format(), "2024-03-01 00:00:00");
    EXPECT_EQ(t.AddDays(366).Format(), "2025-03-01 23:59:58");
    EXPECT_DOUBLE_EQ(t.AddSeconds(90.5).TotalSecondsSince(t), 90.5);
    EXPECT_EQ(DateTime::FromParts(2023, 12, 31).DayOfYear(), 365);
}

TEST(DateTimeTest, FormatAndParseRoundTrip) {
    const char* texts[] = {"2024-05-01 10:00:00", "0001-01-01 00:00:00", "1999-12-31 23:59:59",
                           "2000-02-29 12:34:56", "9999-12-31 23:59:59"};
    for (const char* text : texts) {
        auto t = DateTime::Parse(text);
        ASSERT_TRUE(t.has_value()) << text;
        EXPECT_EQ(t->Format(), text);
    }
    // Format could hide an error that Parse makes in reverse, so one parsed value is also tied to
    // its absolute tick count.
    EXPECT_EQ(DateTime::Parse("2024-05-01 10:00:00")->ticks, 638501544000000000LL);
}

TEST(DateTimeTest, RefusesInvalidTexts) {
    // The layout is fixed at nineteen ASCII characters, so short fields, signs, outer spaces and
    // full-width digits fail as surely as impossible dates. 1900 is no leap year, unlike 2000 in
    // the round trip above.
    const char* texts[] = {
        "",
        "2024-05-01",
        "2024-05-01 10:00",
        "2024-05-01T10:00:00",
        "2024/05/01 10:00:00",
        "2024-5-1 10:00:00",
        " 2024-05-01 10:00:00",
        "2024-05-01 10:00:00 ",
        "2024-05-01 10:00:0x",
        "+024-05-01 10:00:00",
        "2024-13-01 10:00:00",
        "2024-00-10 10:00:00",
        "2024-05-00 10:00:00",
        "2024-04-31 10:00:00",
        "2023-02-29 10:00:00",
        "1900-02-29 10:00:00",
        "2024-05-01 24:00:00",
        "2024-05-01 10:60:00",
        "2024-05-01 10:00:60",
        "0000-01-01 00:00:00",
        "２０２４-05-01 10:00:00",
    };
    for (const char* text : texts) EXPECT_FALSE(DateTime::Parse(text).has_value()) << '"' << text << '"';
}

TEST(FixedClockTest, MovesOnlyWithAdvanceAndKeepsWholeSeconds) {
    FixedClock clock(DateTime::FromParts(2024, 5, 1, 10, 0, 0));
    EXPECT_EQ(clock.Now().Format(), "2024-05-01 10:00:00");
    // One frame is 166666.67 ticks. Cutting each down to 166666 would leave the sum 40 ticks short
    // of 10000000.
    for (int i = 0; i < 60; ++i) clock.Advance(1.0 / 60);
    // Sixty frames of 1/60 s are one whole second, not a few ticks short of it.
    EXPECT_EQ(clock.Now(), DateTime::FromParts(2024, 5, 1, 10, 0, 1));
    // 86400 frames at 60 a second are 1440 s, or 24 minutes.
    for (int i = 0; i < 60 * 60 * 24; ++i) clock.Advance(1.0 / 60);
    EXPECT_EQ(clock.Now().Format(), "2024-05-01 10:24:01");
    clock.Set(DateTime::FromParts(2030, 1, 1));
    EXPECT_EQ(clock.Now().Format(), "2030-01-01 00:00:00");
}

TEST(SystemClockTest, ReadsALocalTimeOfThisCentury) {
    SystemClock clock;
    DateTime now = clock.Now();
    EXPECT_GE(now.Year(), 2024);
    EXPECT_LT(now.Year(), 2200);
    EXPECT_TRUE(DateTime::Parse(now.Format()).has_value());
}

}  // namespace
}  // namespace platform

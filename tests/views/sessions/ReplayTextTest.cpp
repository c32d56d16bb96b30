/*
 * Table tests for two text helpers. ReplayTime::format turns seconds into a minutes or hours
 * clock. DateTimeText formats times of day and dates under a time zone set for the test's scope
 * and for a given locale.
 */
#include <cmath>
#include <limits>

#include <QLocale>

#include <gtest/gtest.h>

#include "TestDates.h"
#include "views/common/text/DateTimeText.h"
#include "views/recordings/ReplayTime.h"

using namespace viruro;
using namespace viruro::test;

TEST(ReplayTime, ChoosesItsFormBeforeRounding)
{
    // Negative and NaN inputs read as zero. The minutes or hours form is chosen from the unrounded
    // value: 3599.6 is under an hour, so it keeps minutes even though it rounds to 60:00.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {-3, "0:00"},
        {std::nan(""), "0:00"},
        {65, "1:05"},
        {724, "12:04"},
        {2400, "40:00"},
        {3599.4, "59:59"},
        {3599.6, "60:00"}, // rounds up to an hour but keeps the minutes form
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {6450, "1:47:30"},
        {2.5, "0:02"}, // a half to the even neighbour
        {3.5, "0:04"},
        {360000, "100:00:00"},
        {std::numeric_limits<double>::infinity(), "277777777777:46:40"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplayTime::format(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(DateTimeText, TimeOfDayHasSecondsAndTheLocalesClock)
{
    // Sets the zone for this scope, so the UTC instant below reads as 19:32:05 local.
    TimeZoneScope zone("UTC0");
    const Date evening = utc("2026-12-14T19:32:05Z");
    EXPECT_EQ(DateTimeText::timeOfDay(evening, QLocale(QLocale::English, QLocale::UnitedStates)), "7:32:05 PM");
    EXPECT_EQ(DateTimeText::timeOfDay(evening, QLocale(QLocale::German, QLocale::Germany)), "19:32:05");
    EXPECT_EQ(DateTimeText::weekdayAndTime(evening, QLocale(QLocale::English, QLocale::UnitedStates)),
        "Mon, Dec 14, 7:32 PM");
    EXPECT_EQ(DateTimeText::weekdayAndTime(evening, QLocale(QLocale::English, QLocale::UnitedKingdom)),
        "Mon 14 Dec, 19:32");
    EXPECT_EQ(DateTimeText::dateAndShortTime(evening, QLocale(QLocale::English, QLocale::UnitedStates)),
        "Monday, December 14, 2026, 7:32 PM");
    // Where the locale's short time keeps seconds, the dates of lists and headers leave them out.
    EXPECT_EQ(DateTimeText::weekdayAndTime(evening, QLocale::c()), "Mon 14 Dec, 19:32");
    EXPECT_TRUE(DateTimeText::dateAndShortTime(evening, QLocale::c()).endsWith(", 19:32"))
        << DateTimeText::dateAndShortTime(evening, QLocale::c()).toStdString();
}

TEST(DateTimeText, FollowsTheTimeZone)
{
    // Five hours behind UTC, so 19:32:05 UTC reads 14:32:05.
    TimeZoneScope zone("EST5");
    EXPECT_EQ(DateTimeText::timeOfDay(utc("2026-12-14T19:32:05Z"), QLocale(QLocale::German, QLocale::Germany)),
        "14:32:05");
}

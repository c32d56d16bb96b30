/*
 * Table tests for text helpers: minutes-and-seconds and hours-and-minutes durations with their
 * spoken forms, a duration in its largest whole unit, and file sizes in decimal units. `english`
 * and `german` are the test locales used for the formats that depend on locale.
 */
#include <cmath>
#include <limits>

#include <QLocale>

#include <gtest/gtest.h>

#include "TestLocales.h"
#include "views/common/text/ByteCountText.h"
#include "views/common/text/DurationText.h"

using namespace viruro;
using namespace viruro::test;

TEST(DurationText, MinutesAndSecondsRoundHalvesToEvenAndNeverShowHours)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{7, "0:07"}, {272, "4:32"}, {4503, "75:03"}, {0.5, "0:00"}, {1.5, "0:02"}, {59.5, "1:00"},
        {-3, "0:00"}, {std::nan(""), "0:00"}, {120000, "2000:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(DurationText::minutesAndSeconds(c.seconds, english), c.text) << c.seconds;
    // The seconds keep two digits and the minutes no grouping in any locale.
    EXPECT_EQ(DurationText::minutesAndSeconds(120000, german), "2000:00");
}

TEST(DurationText, HoursAndWholeMinutesLeaveOutAZeroUnit)
{
    const struct {
        double seconds;
        const char* text;
        const char* spoken;
    } cases[] = {{2 * 3600 + 5 * 60 + 40, "2h 5m", "2 hours 5 minutes"}, {3 * 3600, "3h", "3 hours"},
        {59, "0m", "0 minutes"}, {61, "1m", "1 minute"}, {3600 + 60, "1h 1m", "1 hour 1 minute"},
        {std::numeric_limits<double>::infinity(), "876000h", "876000 hours"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DurationText::hoursAndMinutes(c.seconds, QLocale::c()), c.text) << c.seconds;
        EXPECT_EQ(DurationText::spokenHoursAndMinutes(c.seconds, QLocale::c()), c.spoken) << c.seconds;
    }
}

TEST(DurationText, LargestUnitIsWholeHoursOrMinutes)
{
    const struct {
        double hours;
        const char* text;
    } cases[] = {{999, "999 hours"}, {1.95, "2 hours"}, {1, "1 hour"}, {0.95, "57 minutes"}, {59.8 / 60, "1 hour"},
        {1.0 / 60, "1 minute"}, {0, "0 minutes"}};
    for (const auto& c : cases)
        EXPECT_EQ(DurationText::largestUnit(c.hours * 3600, english), c.text) << c.hours;
}

TEST(ByteCountText, DecimalUnitsWithFewerDecimalsForSmallerUnits)
{
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {{150'000'000'000, "150 GB"}, {100'000'000, "100 MB"}, {12'345'678, "12.3 MB"},
        {1'234'567'890, "1.23 GB"}, {1'234, "1 KB"}, {999'960'000, "1 GB"}, {512, "512 bytes"}, {1, "1 byte"},
        {0, "Zero KB"}, {std::numeric_limits<std::int64_t>::max(), "9.22 EB"}};
    for (const auto& c : cases)
        EXPECT_EQ(ByteCountText::file(c.bytes, english), c.text) << c.bytes;
    // German uses a decimal comma.
    EXPECT_EQ(ByteCountText::file(1'234'567'890, german), "1,23 GB");
}

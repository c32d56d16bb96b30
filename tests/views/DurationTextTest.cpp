/*
 * Checks DurationText's rounding of seconds and its clock-style texts with and without hours.
 */
#include "views/common/text/DurationText.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace viruro {
namespace {

TEST(DurationTextTest, RoundsHalvesToEvenAndRefusesWhatDoesNotFit)
{
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; -0.4 rounds to 0.
    EXPECT_EQ(DurationText::roundedSeconds(2.5), 2);
    EXPECT_EQ(DurationText::roundedSeconds(3.5), 4);
    EXPECT_EQ(DurationText::roundedSeconds(3.49), 3);
    EXPECT_EQ(DurationText::roundedSeconds(-0.4), 0);
    // NaN, infinity and 1e19 all give an empty result instead of a number.
    EXPECT_FALSE(DurationText::roundedSeconds(std::nan("")));
    EXPECT_FALSE(DurationText::roundedSeconds(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(DurationText::roundedSeconds(1e19));
}

TEST(DurationTextTest, ClockForms)
{
    EXPECT_EQ(DurationText::hoursMinutesSeconds(3723), "1:02:03");
    EXPECT_EQ(DurationText::hoursMinutesSeconds(65), "0:01:05");
    // Negative seconds clamp to zero, and the hours have no limit: 100 hours shows as 100.
    EXPECT_EQ(DurationText::hoursMinutesSeconds(-5), "0:00:00");
    EXPECT_EQ(DurationText::hoursMinutesSeconds(100 * 3600), "100:00:00");
    // Minutes run past 59 instead of carrying into hours, so 4503 shows as 75:03; the flag pads
    // the minutes to two digits, as in 01:15.
    EXPECT_EQ(DurationText::minutesSeconds(4503, false), "75:03");
    EXPECT_EQ(DurationText::minutesSeconds(7, false), "0:07");
    EXPECT_EQ(DurationText::minutesSeconds(75, true), "01:15");
    EXPECT_EQ(DurationText::minutesSeconds(4500, true), "75:00");
}

} // namespace
} // namespace viruro

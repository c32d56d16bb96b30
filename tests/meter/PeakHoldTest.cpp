#include <vector>

#include <gtest/gtest.h>

#include "TestDates.h"
#include "meter/PeakHold.h"

using namespace viruro;
using viruro::test::at;

namespace {

std::vector<double> levels(double level)
{
    return {level};
}

} // namespace

TEST(PeakHold, FirstUpdateAndABandCountChangeTakeTheLevels)
{
    PeakHold hold;
    hold.update(std::vector<double>{60, 70}, at(0), 0);
    EXPECT_EQ(hold.peaks(), (std::vector<double>{60, 70}));
    hold.update(std::vector<double>{50, 50, 50}, at(0.1), 0.1);
    EXPECT_EQ(hold.peaks(), (std::vector<double>{50, 50, 50}));
}

// A peak is held for 1.5 s after it was last reached, then falls 10 dB per second of
// spectrum time, never below the current level.
TEST(PeakHold, HoldsThenFallsWithTheSpectrumTime)
{
    PeakHold hold;
    hold.update(levels(80), at(0), 0);
    hold.update(levels(60), at(1.0), 1.0);
    EXPECT_EQ(hold.peaks()[0], 80);
    hold.update(levels(60), at(1.5), 0.5); // exactly 1.5 s old: still held
    EXPECT_EQ(hold.peaks()[0], 80);
    hold.update(levels(60), at(1.6), 0.1);
    EXPECT_NEAR(hold.peaks()[0], 79, 1e-5);
    hold.update(levels(60), at(1.7), 0.1);
    EXPECT_NEAR(hold.peaks()[0], 78, 1e-5);
    // A long gap falls by the whole gap, stopping at the current level.
    hold.update(levels(70), at(3.7), 2.0);
    EXPECT_EQ(hold.peaks()[0], 70);
}

TEST(PeakHold, ALevelAtThePeakRestartsTheHold)
{
    PeakHold hold;
    hold.update(levels(80), at(0), 0);
    hold.update(levels(80), at(1.4), 1.4);
    hold.update(levels(60), at(2.8), 1.4);
    EXPECT_EQ(hold.peaks()[0], 80);
    hold.update(levels(60), at(3.0), 0.2);
    EXPECT_NEAR(hold.peaks()[0], 78, 1e-5);
}

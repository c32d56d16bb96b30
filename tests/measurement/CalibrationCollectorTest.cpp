/*
 * Checks CalibrationCollector on synthetic intervals. `tenth` builds a one-sample, 0.1 s interval
 * whose raw energy is an exact dBFS level. `empty` builds a zero-sample clipped interval.
 * `settled` prepends five intervals (0.5 s) that the collector must not count. The table checks
 * each outcome's kind, and for successes the measured level and offset (94 minus measured).
 * Further tests cover where counting starts and the failure texts.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/CalibrationCollector.h"
#include "measurement/MeasurementInterval.h"

using namespace viruro;
using Kind = CalibrationResult::Kind;

namespace {

// One sample at 10 Hz: exactly 0.1 s, whose raw level is exactly `dbfs`.
MeasurementInterval tenth(double dbfs, bool clipped = false)
{
    MeasurementInterval interval;
    interval.sampleCount = 1;
    interval.sampleRate = 10;
    // Energy is 10^(dBFS/10), so -26 dBFS gives about 0.00251 and 10·log10 returns exactly the
    // level.
    interval.rawEnergy = std::pow(10.0, dbfs / 10);
    interval.clipped = clipped;
    // Weighted, calibrated values the calibration must ignore.
    interval.energy = 123;
    interval.peakPower = 4;
    interval.level = 99;
    return interval;
}

MeasurementInterval empty()
{
    MeasurementInterval interval;
    interval.sampleRate = 48000;
    // With no samples, its clipped flag must not cause overload; the last table case checks this.
    interval.clipped = true;
    return interval;
}

// The first half second, then `counted`.
std::vector<MeasurementInterval> settled(std::vector<MeasurementInterval> counted, MeasurementInterval settling = tenth(-26))
{
    // Five intervals of 0.1 s make the 0.5 s settle time.
    std::vector<MeasurementInterval> intervals(5, settling);
    intervals.insert(intervals.end(), counted.begin(), counted.end());
    return intervals;
}

} // namespace

TEST(CalibrationCollector, Outcomes)
{
    struct Case {
        std::string name;
        std::vector<MeasurementInterval> intervals;
        Kind kind;
        double measured = 0;
    };
    // Cases pin the boundaries. -80 dBFS exactly is no signal, while -79.9 succeeds. Clipping
    // counts only after settling. The level is averaged in energy: -30, -31 and -32 dB give about
    // -30.92, not -31. A 2 dB spread still passes, but 2.1 dB is unstable.
    for (const Case& c : std::vector<Case>{
             {"no interval", {}, Kind::noSignal},
             {"only the settle time", settled({}), Kind::noSignal},
             {"94 dB read at -26 dBFS", settled({tenth(-26)}, tenth(-60)), Kind::success, -26},
             {"exactly -80 dBFS", settled({tenth(-80)}), Kind::noSignal},
             {"-79.9 dBFS", settled({tenth(-79.9)}), Kind::success, -79.9},
             {"clip while settling", settled({tenth(-26)}, tenth(0, true)), Kind::success, -26},
             {"clip afterwards", settled({tenth(-26), tenth(-26, true)}), Kind::overload},
             {"overload wins over unstable", settled({tenth(-10), tenth(-40, true)}), Kind::overload},
             {"spread of exactly 2 dB", settled({tenth(-30), tenth(-31), tenth(-32)}), Kind::success,
                 10 * std::log10((std::pow(10.0, -3.0) + std::pow(10.0, -3.1) + std::pow(10.0, -3.2)) / 3)},
             {"spread beyond 2 dB", settled({tenth(-30), tenth(-32.1)}), Kind::unstable},
             {"empty interval after settling", settled({tenth(-26), empty()}), Kind::success, -26},
         }) {
        CalibrationCollector collector;
        for (const auto& interval : c.intervals)
            collector.add(interval);
        // 94 is the reference level passed in; the offset is 94 minus the measured dBFS.
        auto result = collector.result(94);
        EXPECT_EQ(result.kind, c.kind) << c.name;
        if (c.kind == Kind::success) {
            EXPECT_NEAR(result.measuredDBFS, c.measured, 1e-9) << c.name;
            EXPECT_NEAR(result.offset, 94 - c.measured, 1e-9) << c.name;
            EXPECT_EQ(result.failureMessage(), std::nullopt);
        }
        // Asking again must not change the result.
        EXPECT_EQ(collector.result(94), result) << "asking twice, " << c.name;
    }
}

TEST(CalibrationCollector, CountingStartsAfterTheSettleTime)
{
    CalibrationCollector collector;
    for (int i = 0; i < 5; ++i)
        collector.add(tenth(-26));
    // After five intervals, elapsed time is 0.5 s and nothing is counted yet.
    EXPECT_EQ(collector.elapsed, 0.5);
    EXPECT_EQ(collector.sampleCount, 0);
    collector.add(tenth(-26));
    EXPECT_EQ(collector.sampleCount, 1);
    EXPECT_EQ(collector.shortTermLevels, std::vector<double>{-26});
    // An offset of 120 comes from 94 − (−26).
    EXPECT_EQ(collector.result(94), CalibrationResult::success(120, -26));
}

TEST(CalibrationCollector, FailureMessages)
{
    EXPECT_EQ(CalibrationResult::noSignal().failureMessage(),
        "Viruro Live couldn't hear the calibrator. Check that it's switched on and the microphone is fully inserted.");
    EXPECT_EQ(CalibrationResult::unstable().failureMessage(),
        "The level wasn't steady. Make sure the room is quiet and the calibrator isn't moving.");
    EXPECT_EQ(CalibrationResult::overload().failureMessage(),
        "The input is clipping. Turn down the gain on your audio interface and try again.");
    // Successes compare their measured level too, not only the offset.
    EXPECT_NE(CalibrationResult::success(1, 2), CalibrationResult::success(1, 3));
}

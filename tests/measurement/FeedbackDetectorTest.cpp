/*
 * Drives FeedbackDetector through scripted sequences and checks its warning after every update. A
 * Scenario is a list of Steps, each with a time after `t0`, an optional peak and the expected
 * warning as (frequency, start time). `held` and `operator+` build the longer sequences. The
 * parameterized test feeds each step in order to one detector. It checks that `update`'s return
 * equals `warning()` and matches the expectation. A separate test checks that `reset` clears a
 * candidate and a warning.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/spectrum/FeedbackDetector.h"

using namespace viruro;

namespace {

// A nonzero origin, so the times in the steps are offsets from it.
const Date t0{Seconds(1000)};

Date at(double seconds)
{
    return t0 + Seconds(seconds);
}

// The defaults (level 70, prominence 30, harmonics −40) qualify and are prominent enough to
// confirm after 1 s sustained.
SpectralPeak tone(double frequency, double level = 70, double prominence = 30, double harmonicLevel = -40)
{
    return {frequency, level, prominence, harmonicLevel};
}

struct Step {
    double time;
    std::optional<SpectralPeak> peak;
    // The expected warning as (frequency, seconds after t0), or none.
    std::optional<std::pair<double, double>> warning;
};

struct Scenario {
    std::string name;
    std::vector<Step> steps;
};

// GoogleTest prints the parameter with this, so failures show the scenario name.
void PrintTo(const Scenario& scenario, std::ostream* os)
{
    *os << scenario.name;
}

// A qualifying tone fed every `step` seconds from `from` to `to` inclusive, expecting `warning` throughout.
std::vector<Step> held(SpectralPeak peak, double from, double to, double step,
    std::optional<std::pair<double, double>> warning = std::nullopt)
{
    std::vector<Step> steps;
    // Inclusive loop; steps of 0.25 and 1 are exact in binary, so `to` itself is reached.
    for (double t = from; t <= to; t += step)
        steps.push_back({t, peak, warning});
    return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Scenario> scenarios()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Confirmation times follow from the cases. A qualifying tone is confirmed at 1 s if
    // prominence reaches 30, or if its level rose 3 dB from the candidate's start (70 to 73). The
    // warning's time is when the candidate began. Frequencies within 1% are averaged pairwise:
    // 1000, then 1009 gives 1004.5, then 1009 again gives 1006.75. A warning lasts 3 s past its
    // last confirmation inclusive: confirmed at 1, still there at 4, gone at 4.01.
    return {
        {"ThresholdsAreInclusive",
            {{0, tone(1000, 55, 20, -25), {}}, {1, tone(1000, 58, 20, -25), {{1000, 0}}}}},
        {"ProminenceJustBelowDoesNotQualify",
            {{0, tone(1000, 55, 19.99, -25), {}}, {1, tone(1000, 58, 19.99, -25), {}}}},
        {"LevelJustBelowDoesNotQualify",
            // The second peak qualifies on its own but starts a new candidate.
            {{0, tone(1000, 54.99, 20, -25), {}}, {1, tone(1000, 58, 20, -25), {}}, {2, tone(1000, 61, 20, -25), {{1000, 1}}}}},
        {"HarmonicsJustAboveDoNotQualify",
            {{0, tone(1000, 55, 20, -24.99), {}}, {1, tone(1000, 58, 20, -25), {}}}},
        {"NotANumberNeverQualifies",
            {{0, tone(1000, 70, nan), {}}, {1, tone(1000, 73, nan), {}}, {2, tone(1000, nan), {}},
                {3, tone(1000, 70, 40, nan), {}}, {4, tone(nan), {}}, {5, tone(nan), {}}}},
        {"SteadyModeratelyProminentToneIsNeverConfirmed", held(tone(1000, 70, 25), 0, 5, 0.25)},
        {"VeryProminentToneIsConfirmedOnceSustained",
            held(tone(1000, 70, 30), 0, 0.75, 0.25) + held(tone(1000, 70, 30), 1, 2, 0.25, {{1000, 0}})},
        {"RisingToneIsConfirmedAtTheUpdateThatShowsTheRise",
            {{0, tone(1000, 70, 20), {}}, {0.5, tone(1000, 71, 20), {}}, {1, tone(1000, 73, 20), {{1000, 0}}}}},
        {"RiseBeforeSustainDoesNotConfirm",
            {{0, tone(1000, 70, 20), {}}, {0.5, tone(1000, 76, 20), {}}, {1, tone(1000, 72.9, 20), {}}}},
        {"DriftOfMoreThanOnePercentRestartsTheCandidate",
            {{0, tone(1000), {}}, {0.5, tone(1011), {}}, {1, tone(1011), {}}, {1.5, tone(1011), {{1011, 0.5}}}}},
        {"DriftWithinOnePercentKeepsTheCandidateAndAveragesItsFrequency",
            {{0, tone(1000), {}}, {0.5, tone(1009), {}}, {1, tone(1009), {{1006.75, 0}}}}},
        {"AbsentPeakDropsTheCandidate",
            {{0, tone(1000), {}}, {0.5, std::nullopt, {}}, {1, tone(1000), {}}, {2, tone(1000), {{1000, 1}}}}},
        {"NearbyConfirmedToneKeepsTheStandingWarning",
            {{0, tone(1000), {}}, {1, tone(1000), {{1000, 0}}}, {1.5, std::nullopt, {{1000, 0}}},
                {2, tone(1005), {{1000, 0}}}, {3, tone(1005), {{1000, 0}}}, {5.5, std::nullopt, {{1000, 0}}},
                {6.5, std::nullopt, {}}}},
        {"DistantConfirmedToneReplacesTheWarning",
            {{0, tone(1000), {}}, {1, tone(1000), {{1000, 0}}}, {1.5, std::nullopt, {{1000, 0}}},
                {2, tone(1500), {{1000, 0}}}, {3, tone(1500), {{1500, 2}}}}},
        {"WarningOutlivesItsLastConfirmationByThreeSeconds",
            {{0, tone(1000), {}}, {1, tone(1000), {{1000, 0}}}, {2, std::nullopt, {{1000, 0}}},
                {3, tone(2000, 40), {{1000, 0}}}, {4, std::nullopt, {{1000, 0}}}, {4.01, std::nullopt, {}}}},
        {"EachConfirmationKeepsTheWarningAlive",
            std::vector<Step>{{0, tone(1000), {}}} + held(tone(1000), 1, 6, 1, {{1000, 0}})
                + std::vector<Step>{{9, std::nullopt, {{1000, 0}}}, {9.5, std::nullopt, {}}}},
    };
}

class FeedbackDetectorSequence : public testing::TestWithParam<Scenario> {};

TEST_P(FeedbackDetectorSequence, ReturnsTheExpectedWarningAtEachStep)
{
    FeedbackDetector detector;
    for (const Step& step : GetParam().steps) {
        auto warning = detector.update(step.peak, at(step.time));
        SCOPED_TRACE("at t0 + " + std::to_string(step.time));
        // Stops the scenario here so a missing warning is never dereferenced below.
        ASSERT_EQ(warning.has_value(), step.warning.has_value());
        EXPECT_EQ(warning, detector.warning());
        if (warning) {
            EXPECT_DOUBLE_EQ(warning->frequency, step.warning->first);
            EXPECT_EQ(warning->since, at(step.warning->second));
        }
    }
}

// Scenario names become test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(FeedbackDetector, FeedbackDetectorSequence, testing::ValuesIn(scenarios()),
    [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

TEST(FeedbackDetector, ResetDuringAWarningForgetsEverything)
{
    FeedbackDetector detector;
    detector.update(tone(1000), at(0));
    ASSERT_TRUE(detector.update(tone(1000), at(1)));
    detector.reset();
    // After the reset, the tone at 1.5 starts a new candidate, and half a second is too short to
    // confirm it.
    EXPECT_FALSE(detector.update(tone(1000), at(1.5)));
    EXPECT_FALSE(detector.update(tone(1000), at(2)));
    // The candidate made after the reset is confirmed a second later.
    auto warning = detector.update(tone(1000), at(2.5));
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->since, at(1.5));
}

} // namespace

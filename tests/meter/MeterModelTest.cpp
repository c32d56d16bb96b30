/*
 * Tests MeterModel by feeding it synthetic measurement intervals at chosen dates and checking what
 * it publishes. The published state covers the level, statistics and graph on their own cadences,
 * signal and clipping flags, graph trimming, spectrum smoothing and peak hold, dominant frequency,
 * feedback warnings and resets. Dates come from at(seconds), and each synthetic interval carries
 * 4800 samples, as the statistics counts show. SignalCounts records which notify signals fire, so
 * a test can require exactly one notification for a change and none for an unchanged value.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Clock.h"
#include "measurement/SPLMath.h"
#include "SyntheticIntervals.h"
#include "TestDates.h"
#include "meter/MeterModel.h"

using namespace viruro;
using viruro::test::at;
using viruro::test::flatSpectrum;
using viruro::test::interval;

namespace {

MeasurementInterval withSpectrum(Spectrum spectrum, double rawDBFS = -20)
{
    // Starts from a 70 dB interval, so only the raw level and the spectrum vary between calls.
    MeasurementInterval result = interval(70, rawDBFS);
    result.spectrum = std::move(spectrum);
    return result;
}

// A tone the feedback detector confirms one second after it first sees it.
const SpectralPeak feedbackTone{1000, 70, 30, -40};

// Counts every notify signal of a meter.
struct SignalCounts {
    // Counting starts at construction, so signals fired earlier are not seen; tests therefore
    // build one right before the step under test.
    explicit SignalCounts(MeterModel& meter)
    {
        watch(meter, &MeterModel::levelChanged, "level");
        watch(meter, &MeterModel::statisticsChanged, "statistics");
        watch(meter, &MeterModel::graphPointsChanged, "graphPoints");
        watch(meter, &MeterModel::markersChanged, "markers");
        watch(meter, &MeterModel::hasSignalChanged, "hasSignal");
        watch(meter, &MeterModel::isClippingChanged, "isClipping");
        watch(meter, &MeterModel::spectrumChanged, "spectrum");
        watch(meter, &MeterModel::dominantFrequencyChanged, "dominantFrequency");
        watch(meter, &MeterModel::feedbackWarningChanged, "feedbackWarning");
        watch(meter, &MeterModel::spectrogramChanged, "spectrogram");
        watch(meter, &MeterModel::detectsFeedbackChanged, "detectsFeedback");
        watch(meter, &MeterModel::suspendsFeedbackDetectionChanged, "suspendsFeedbackDetection");
        watch(meter, &MeterModel::graphDurationChanged, "graphDuration");
    }

    int operator[](const std::string& name) const
    {
        // Uses find rather than counts[name], so asking about a signal that never fired reads 0
        // without adding an entry.
        auto entry = counts.find(name);
        return entry == counts.end() ? 0 : entry->second;
    }

    std::map<std::string, int> counts;

private:
    void watch(MeterModel& meter, void (MeterModel::*signal)(), std::string name)
    {
        // The meter is the context object, so the connections end with the meter. The lambdas
        // capture this, so the counts land in the object that made the connections.
        QObject::connect(&meter, signal, &meter, [this, name] { ++counts[name]; });
    }
};

std::vector<std::int64_t> pointIDs(const MeterModel& meter)
{
    std::vector<std::int64_t> ids;
    for (const auto& point : meter.graphPoints())
        ids.push_back(point.id);
    return ids;
}

std::vector<std::string> markerLabels(const MeterModel& meter)
{
    std::vector<std::string> labels;
    for (const auto& marker : meter.markers())
        labels.push_back(marker.label);
    return labels;
}

} // namespace

// Intervals every 0.1 s: the first one publishes at once, then graph points follow every
// third interval and the statistics every fifth; each signal fires at most once per interval
// and only when its value changed.
TEST(MeterModel, CadencesRunOnTheIntervalDates)
{
    MeterModel meter{AppClock::shared()};
    SignalCounts notified(meter);
    std::vector<std::int64_t> statisticsCounts;
    QObject::connect(&meter, &MeterModel::statisticsChanged, &meter,
        [&] { statisticsCounts.push_back(meter.statistics().sampleCount); });

    for (int k = 0; k <= 10; ++k)
        meter.ingest(interval(72), at(0.1 * k));

    // The publications at 0.0, 0.5 and 1.0 cover 1, 6 and 11 intervals of 4800 samples.
    EXPECT_EQ(statisticsCounts, (std::vector<std::int64_t>{4800, 6 * 4800, 11 * 4800}));
    ASSERT_EQ(meter.graphPoints().size(), 4u);
    // Points come at 0.0, 0.3, 0.6 and 0.9, with ids counting up from 0.
    EXPECT_EQ(pointIDs(meter), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(meter.graphPoints()[1].date, at(0.3));
    EXPECT_EQ(meter.graphPoints()[3].level, 72);
    EXPECT_EQ(notified["graphPoints"], 4);
    EXPECT_EQ(notified["level"], 1); // the level never changed after the first interval
    EXPECT_EQ(notified["hasSignal"], 0);
    EXPECT_EQ(notified["spectrum"], 0);
    EXPECT_EQ(meter.level(), 72);
    EXPECT_NEAR(*meter.statistics().leq(), 72, 1e-9);
}

TEST(MeterModel, SignalDropsAfterTwoSecondsOfDigitalSilence)
{
    MeterModel meter{AppClock::shared()};
    SignalCounts notified(meter);
    struct Step {
        double time;
        double rawDBFS;
        bool hasSignal;
    };
    const std::vector<Step> steps{
        {0.0, -120, true}, // silence starts
        {1.5, -120, true},
        {1.9, -120, true},
        {2.0, -120, false}, // 2.0 s old
        {3.0, -120, false},
        {3.1, -100, true}, // exactly −100 dBFS counts as signal
        {3.25, -120, true}, // a new run of silence starts here
        {5.0, -120, true},
        {5.25, -120, false},
        {5.5, -40, true},
    };
    // Makes sure the helper yields exactly −100 dBFS, so the step at 3.1 really sits on the
    // boundary.
    ASSERT_EQ(interval(70, -100).rawLevelDBFS(), -100);
    for (const auto& step : steps) {
        meter.ingest(interval(70, step.rawDBFS), at(step.time));
        EXPECT_EQ(meter.hasSignal(), step.hasSignal) << "at " << step.time;
        EXPECT_EQ(meter.level(), 70); // the level goes on while silent
    }
    // Four changes: off at 2.0, on at 3.1, off at 5.25 (2 s after 3.25) and on at 5.5. The initial
    // true state fires nothing.
    EXPECT_EQ(notified["hasSignal"], 4);
}

TEST(MeterModel, OneClippedIntervalShowsForOneSecond)
{
    MeterModel meter{AppClock::shared()};
    meter.ingest(interval(70), at(0));
    EXPECT_FALSE(meter.isClipping());
    meter.ingest(interval(70, -1, true), at(0.5));
    EXPECT_TRUE(meter.isClipping());
    meter.ingest(interval(70), at(1.4));
    // Still shown 0.9 s after the clipped interval at 0.5; it clears once a full second has
    // passed.
    EXPECT_TRUE(meter.isClipping());
    meter.ingest(interval(70), at(1.5));
    EXPECT_FALSE(meter.isClipping());
}

TEST(MeterModel, TrimKeepsThePointAtTheCutoffAndDropsOlderOnes)
{
    MeterModel meter{AppClock::shared()};
    meter.setGraphDuration(30);
    meter.ingest(interval(60), at(0));
    meter.ingest(interval(61), at(31)); // cutoff 0: the first point stays
    // Both points survive the trim at 31.
    EXPECT_EQ(pointIDs(meter), (std::vector<std::int64_t>{0, 1}));

    meter.addMarker("12", at(5));
    meter.addMarker("3", at(1)); // an older marker after a newer one
    meter.addMarker("4", at(31.001)); // cutoff a moment after the first point
    EXPECT_EQ(pointIDs(meter), (std::vector<std::int64_t>{1}));
    // Markers keep their insertion order, not date order, and the trim at 31.001 removed only the
    // graph point.
    EXPECT_EQ(markerLabels(meter), (std::vector<std::string>{"12", "3", "4"}));

    meter.ingest(interval(62), at(34)); // cutoff 3: removes only the older marker
    // Trimming can take a marker from the middle of the list, not only from the front.
    EXPECT_EQ(markerLabels(meter), (std::vector<std::string>{"12", "4"}));
    EXPECT_EQ(meter.markers()[0].date, at(5));
    // Each marker gets its own id.
    EXPECT_NE(meter.markers()[0].id, meter.markers()[1].id);

    // A marker far after every point leaves the graph empty.
    SignalCounts notified(meter);
    meter.addMarker("Q", at(100));
    // Trimming against the new marker's date leaves no graph point.
    EXPECT_TRUE(meter.graphPoints().empty());
    EXPECT_EQ(markerLabels(meter), (std::vector<std::string>{"Q"}));
    // One notification each, although several items went.
    EXPECT_EQ(notified["graphPoints"], 1);
    EXPECT_EQ(notified["markers"], 1);
}

TEST(MeterModel, StatisticsResetAndRestoreKeepTheCadence)
{
    MeterModel meter{AppClock::shared()};
    for (int k = 0; k <= 10; ++k)
        meter.ingest(interval(80), at(0.1 * k)); // last publication at 1.0
    meter.resetStatistics();
    // The reset publishes empty statistics at once.
    EXPECT_EQ(meter.statistics(), LevelStatistics{});

    for (int k = 11; k <= 14; ++k) {
        meter.ingest(interval(70), at(0.1 * k));
        // The cadence still counts from the last publication at 1.0, so the reset does not make
        // statistics due before 1.5.
        EXPECT_EQ(meter.statistics(), LevelStatistics{}) << "at " << 0.1 * k;
    }
    meter.ingest(interval(70), at(1.5));
    // Five intervals have arrived since the reset, from 1.1 to 1.5.
    EXPECT_EQ(meter.statistics().sampleCount, 5 * 4800);
    EXPECT_NEAR(*meter.statistics().leq(), 70, 1e-9);

    LevelStatistics restored;
    restored.add(interval(90));
    // Restoring publishes the given statistics at once, and accumulation goes on from them.
    meter.restoreStatistics(restored);
    EXPECT_EQ(meter.statistics(), restored);
    meter.ingest(interval(90), at(1.6));
    EXPECT_EQ(meter.statistics(), restored); // not yet due
    meter.ingest(interval(90), at(2.0));
    // The restored interval plus those at 1.6 and 2.0 make three, published 0.5 s after the
    // publication at 1.5.
    EXPECT_EQ(meter.statistics().sampleCount, 3 * 4800);
}

TEST(MeterModel, IntervalWithoutSamplesStillDrivesLevelAndGraph)
{
    MeterModel meter{AppClock::shared()};
    MeasurementInterval empty = interval(65);
    empty.sampleCount = 0;
    empty.rawEnergy = 0; // −200 dBFS: silence
    meter.ingest(empty, at(0));
    EXPECT_EQ(meter.level(), 65);
    EXPECT_EQ(meter.graphPoints().size(), 1u);
    // With no samples there is nothing to add, so the statistics stay empty even at the first
    // publication.
    EXPECT_EQ(meter.statistics(), LevelStatistics{});
    // Silence has only just begun, far short of the two seconds needed to drop the signal.
    EXPECT_TRUE(meter.hasSignal());
}

TEST(MeterModel, GraphDurationSizesTheSpectrogramAndRejectsCorruptValues)
{
    MeterModel meter{AppClock::shared()};
    EXPECT_EQ(meter.graphDuration(), 60);
    // Capacity is ten columns per second plus ten, so 60 s gives 610; the rows are the 240 fine
    // bands.
    EXPECT_EQ(meter.spectrogram().capacity(), 610);
    EXPECT_EQ(meter.spectrogram().rows(), 240);

    const std::vector<std::pair<double, int>> accepted{{30, 310}, {60, 610}, {120, 1210}, {10, 110}, {600, 6010}};
    // Both 10 and 600 are accepted, so the range includes its ends.
    for (auto [seconds, capacity] : accepted) {
        meter.setGraphDuration(seconds);
        EXPECT_EQ(meter.graphDuration(), seconds);
        EXPECT_EQ(meter.spectrogram().capacity(), capacity) << seconds;
    }
    const std::vector<double> corrupt{1e7, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 9.99, 600.5, 0, -30};
    for (double seconds : corrupt) {
        // Setting 120 first shows that a rejected value falls back to the 60 s default instead of
        // keeping the previous duration.
        meter.setGraphDuration(120);
        meter.setGraphDuration(seconds);
        EXPECT_EQ(meter.graphDuration(), 60) << seconds;
        EXPECT_EQ(meter.spectrogram().capacity(), 610) << seconds;
    }
}

// Every assignment trims, also of the current value: from the newest point, or from the
// current time when there is none. An unchanged duration leaves the spectrogram alone.
TEST(MeterModel, AssigningTheSameGraphDurationTrimsAgain)
{
    ManualClock clock(at(100));
    MeterModel meter(clock);
    meter.addMarker("1", at(0)); // trimmed against its own date: stays
    SignalCounts notified(meter);
    // With no graph points yet, the clock's 100 s is the reference, and the marker at 0 falls
    // outside the 60 s window.
    meter.setGraphDuration(60);
    EXPECT_TRUE(meter.markers().empty());
    EXPECT_EQ(notified["markers"], 1);
    // An unchanged duration only trims; neither the duration nor the spectrogram notifies.
    EXPECT_EQ(notified["graphDuration"], 0);
    EXPECT_EQ(notified["spectrogram"], 0);

    meter.ingest(withSpectrum(flatSpectrum(50)), at(200));
    meter.addMarker("2", at(120));
    meter.setGraphDuration(60); // the newest point (200) is the reference, not the clock
    // Against the clock's 100 s the marker at 120 would stay; against the newest point at 200 it
    // is trimmed.
    EXPECT_TRUE(meter.markers().empty());
    EXPECT_EQ(meter.spectrogram().count(), 1);

    meter.setGraphDuration(30);
    EXPECT_EQ(notified["graphDuration"], 1);
    EXPECT_EQ(meter.spectrogram().count(), 1); // the newest columns survive the resize
}

TEST(MeterModel, FirstSpectrumIsTakenUnsmoothedWithPeaksAtTheLevels)
{
    MeterModel meter{AppClock::shared()};
    for (auto resolution : allSpectrumResolutions)
        EXPECT_EQ(meter.display(resolution), std::nullopt);
    meter.ingest(interval(70), at(0)); // no spectrum yet: nothing changes
    EXPECT_EQ(meter.display(SpectrumResolution::third), std::nullopt);

    Spectrum spectrum = flatSpectrum(40);
    for (std::size_t i = 0; i < spectrum.bandLevels.size(); ++i)
        spectrum.bandLevels[i] = 30 + static_cast<double>(i);
    meter.ingest(withSpectrum(spectrum), at(0.1));

    ASSERT_TRUE(meter.bandLevels());
    EXPECT_TRUE(std::equal(meter.bandLevels()->begin(), meter.bandLevels()->end(), spectrum.bandLevels.begin(),
        spectrum.bandLevels.end()));
    // The first spectrum sets the peaks equal to the levels.
    EXPECT_EQ(meter.bandPeaks(), meter.bandLevels());
    const std::vector<std::pair<SpectrumResolution, std::size_t>> sizes{{SpectrumResolution::third, 31},
        {SpectrumResolution::sixth, 60}, {SpectrumResolution::twelfth, 120}, {SpectrumResolution::twentyFourth, 240}};
    for (auto [resolution, size] : sizes) {
        auto display = meter.display(resolution);
        ASSERT_TRUE(display) << rawValue(resolution);
        EXPECT_EQ(display->levels.size(), size);
        EXPECT_EQ(display->peaks, display->levels);
    }
    // Four fine bands of 40 dB make one sixth-octave band of 46 dB.
    EXPECT_NEAR(meter.display(SpectrumResolution::sixth)->levels[0], 40 + 10 * std::log10(4.0), 1e-9);
    EXPECT_EQ(meter.spectrogram().count(), 1);
    EXPECT_EQ(meter.spectrogram().level(0, 239), 40.0f);
    EXPECT_EQ(meter.fineDisplays().size(), 3u);
}

TEST(MeterModel, BandsSmoothInPowerAndPeaksFallOnTheSpectrumClock)
{
    MeterModel meter{AppClock::shared()};
    meter.ingest(withSpectrum(flatSpectrum(60)), at(0));
    meter.ingest(withSpectrum(flatSpectrum(70)), at(0.5));
    // Smoothing mixes powers, 0.7 of the old and 0.3 of the new: 10·log10(0.7·10^6 + 0.3·10^7) ≈
    // 65.68 dB.
    double smoothed = 10 * std::log10(0.7 * 1e6 + 0.3 * 1e7);
    EXPECT_NEAR((*meter.bandLevels())[5], smoothed, 1e-9);
    EXPECT_NEAR(meter.display(SpectrumResolution::twentyFourth)->levels[100], smoothed, 1e-9);
    // Spectrogram column 1 holds the second spectrum, stored as float, hence the looser tolerance.
    EXPECT_NEAR(meter.spectrogram().level(1, 100), smoothed, 1e-4);
    EXPECT_NEAR((*meter.bandPeaks())[5], smoothed, 1e-9); // a rising level lifts the peak

    // The levels decay; the peaks set at 0.5 are held through 2.0.
    double peak = smoothed;
    for (double t : {1.0, 1.5, 2.0})
        meter.ingest(withSpectrum(flatSpectrum(20)), at(t));
    EXPECT_NEAR((*meter.bandPeaks())[5], peak, 1e-9);
    // A twelfth-octave band combines two fine bands, so its peak reads 10·log10(2) ≈ 3.01 dB above
    // the fine peak.
    EXPECT_NEAR(meter.display(SpectrumResolution::twelfth)->peaks[0], peak + 10 * std::log10(2.0), 1e-9);

    // Intervals without a spectrum leave the spectrum state, and its clock, alone.
    SignalCounts notified(meter);
    meter.ingest(interval(70), at(2.25));
    EXPECT_EQ(notified["spectrum"], 0);
    EXPECT_EQ(notified["spectrogram"], 0);
    // The next spectrum comes 0.5 s after the previous one: every expired peak falls 5 dB.
    meter.ingest(withSpectrum(flatSpectrum(20)), at(2.5));
    // A single 5 dB fall applies, for the 0.5 s since the spectrum at 2.0; the interval at 2.25
    // did not advance the spectrum clock.
    EXPECT_NEAR((*meter.bandPeaks())[5], peak - 5, 1e-9);
    EXPECT_NEAR(meter.display(SpectrumResolution::twentyFourth)->peaks[7], peak - 5, 1e-9);
    // The fallen peak still lies above the decaying level.
    EXPECT_GT(peak - 5, (*meter.bandLevels())[5]);
    EXPECT_EQ(notified["spectrum"], 1);
    EXPECT_EQ(notified["spectrogram"], 1);
}

TEST(MeterModel, DominantFrequencyRefreshesFourTimesASecondAndOnlyWithSignal)
{
    MeterModel meter{AppClock::shared()};
    std::vector<double> shown;
    QObject::connect(&meter, &MeterModel::dominantFrequencyChanged, &meter,
        [&] { shown.push_back(meter.dominantFrequency().value_or(-1)); });
    for (int k = 0; k <= 6; ++k)
        meter.ingest(withSpectrum(flatSpectrum(50, 100.0 + k)), at(0.1 * k));
    // Refreshes come at least 0.25 s apart: at 0.0, then at 0.3 and 0.6, the first spectra at or
    // past each due time.
    EXPECT_EQ(shown, (std::vector<double>{100, 103, 106}));

    // Silence from 1.0: the signal is gone at 3.0 and the next refresh clears the frequency.
    for (double t : {1.0, 2.0, 2.5})
        meter.ingest(withSpectrum(flatSpectrum(50, 200), -150), at(t));
    // At 2.5 silence has lasted 1.5 s, so the signal stays and the last frequency is still shown.
    EXPECT_EQ(meter.dominantFrequency(), 200);
    meter.ingest(withSpectrum(flatSpectrum(50, 200), -150), at(3.0));
    EXPECT_FALSE(meter.hasSignal());
    // At 3.0 silence has lasted 2 s; with no signal left, the refresh clears the frequency.
    EXPECT_EQ(meter.dominantFrequency(), std::nullopt);
}

// The detector confirms a steady 30 dB-prominent tone one second after it first sees it,
// but only while detection is on, not suspended and the input has signal.
TEST(MeterModel, FeedbackWarningFollowsTheDetectionSettings)
{
    struct Case {
        std::string name;
        std::function<void(MeterModel&)> setUp;
        bool warns;
    };
    const std::vector<Case> cases{
        {"enabled", [](MeterModel&) {}, true},
        {"disabled", [](MeterModel& meter) { meter.setDetectsFeedback(false); }, false},
        {"suspended", [](MeterModel& meter) { meter.setSuspendsFeedbackDetection(true); }, false},
        {"re-enabled",
            [](MeterModel& meter) {
                meter.setDetectsFeedback(false);
                meter.setDetectsFeedback(true);
            },
            true},
    };
    for (const auto& c : cases) {
        MeterModel meter{AppClock::shared()};
        // Each case gets a fresh meter, and setUp runs before any interval arrives.
        c.setUp(meter);
        for (int k = 0; k <= 9; ++k)
            meter.ingest(withSpectrum(flatSpectrum(50, 1000, feedbackTone)), at(0.1 * k));
        // The ten spectra from 0.0 to 0.9 all come less than a second after the tone was first
        // seen.
        EXPECT_EQ(meter.feedbackWarning(), std::nullopt) << c.name;
        meter.ingest(withSpectrum(flatSpectrum(50, 1000, feedbackTone)), at(1.0));
        if (c.warns)
            EXPECT_EQ(meter.feedbackWarning(), (FeedbackWarning{1000, at(0)})) << c.name;
        else
            EXPECT_EQ(meter.feedbackWarning(), std::nullopt) << c.name;
    }
}

TEST(MeterModel, TurningDetectionOffOrSuspendingItClearsTheWarningAtOnce)
{
    const std::vector<std::pair<std::string, std::function<void(MeterModel&)>>> clearers{
        {"off", [](MeterModel& meter) { meter.setDetectsFeedback(false); }},
        {"suspend", [](MeterModel& meter) { meter.setSuspendsFeedbackDetection(true); }},
    };
    for (const auto& [name, clear] : clearers) {
        MeterModel meter{AppClock::shared()};
        for (int k = 0; k <= 10; ++k)
            meter.ingest(withSpectrum(flatSpectrum(50, 1000, feedbackTone)), at(0.1 * k));
        // Eleven intervals up to 1.0 confirm the warning.
        ASSERT_TRUE(meter.feedbackWarning()) << name;
        SignalCounts notified(meter);
        clear(meter);
        EXPECT_EQ(meter.feedbackWarning(), std::nullopt) << name;
        EXPECT_EQ(notified["feedbackWarning"], 1) << name;
        clear(meter); // repeated: clears again, nothing left to notify
        EXPECT_EQ(notified["feedbackWarning"], 1) << name;
    }
}

// While the input is silent the detector is not fed, so a warning outlives its release
// time until the signal returns.
TEST(MeterModel, WarningStaysThroughSilenceUntilTheSignalReturns)
{
    MeterModel meter{AppClock::shared()};
    for (int k = 0; k <= 10; ++k)
        meter.ingest(withSpectrum(flatSpectrum(50, 1000, feedbackTone)), at(0.1 * k));
    ASSERT_EQ(meter.feedbackWarning(), (FeedbackWarning{1000, at(0)}));

    for (double t : {1.5, 3.0, 3.5, 5.0, 6.0})
        meter.ingest(withSpectrum(flatSpectrum(50), -150), at(t));
    // Silence from 1.5 has dropped the signal by 3.5, yet the warning is kept through 6.0.
    EXPECT_FALSE(meter.hasSignal());
    EXPECT_EQ(meter.feedbackWarning(), (FeedbackWarning{1000, at(0)}));

    meter.ingest(withSpectrum(flatSpectrum(50)), at(6.5)); // signal again, no tone: released
    EXPECT_EQ(meter.feedbackWarning(), std::nullopt);
}

TEST(MeterModel, ResetAllReturnsToTheInitialDisplayState)
{
    ManualClock clock(at(0));
    MeterModel meter(clock);
    meter.setGraphDuration(120);
    meter.setDetectsFeedback(true);
    for (int k = 0; k <= 10; ++k)
        meter.ingest(withSpectrum(flatSpectrum(50, 1000, feedbackTone)), at(0.1 * k));
    meter.ingest(interval(70, -1, true), at(1.1));
    meter.addMarker("7", at(1.1));
    meter.ingest(interval(70, -150), at(1.2));
    ASSERT_TRUE(meter.feedbackWarning());
    // Points fall on the 0.3 s cadence at 0.0, 0.3, 0.6, 0.9 and 1.2; the silence that starts at
    // 1.2 has not yet lasted long enough to matter.
    ASSERT_EQ(pointIDs(meter), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));

    SignalCounts notified(meter);
    meter.resetAll();
    EXPECT_EQ(meter.level(), std::nullopt);
    EXPECT_EQ(meter.statistics(), LevelStatistics{});
    EXPECT_TRUE(meter.graphPoints().empty());
    EXPECT_TRUE(meter.markers().empty());
    EXPECT_TRUE(meter.hasSignal());
    EXPECT_FALSE(meter.isClipping());
    for (auto resolution : allSpectrumResolutions)
        EXPECT_EQ(meter.display(resolution), std::nullopt);
    EXPECT_EQ(meter.bandPeaks(), std::nullopt);
    EXPECT_EQ(meter.dominantFrequency(), std::nullopt);
    EXPECT_EQ(meter.feedbackWarning(), std::nullopt);
    EXPECT_EQ(meter.spectrogram().count(), 0);
    // The spectrogram is emptied but keeps the 120 s capacity, and the duration setting survives
    // the reset.
    EXPECT_EQ(meter.spectrogram().capacity(), 1210);
    EXPECT_EQ(meter.graphDuration(), 120);
    // Each of these fires exactly once. hasSignal is left out because it was still true and did
    // not change.
    for (const auto* name : {"level", "statistics", "graphPoints", "markers", "isClipping", "spectrum",
             "dominantFrequency", "feedbackWarning", "spectrogram"})
        EXPECT_EQ(notified[name], 1) << name;

    // The next interval passes every cadence at once and the point identifiers go on; the
    // silence that began at 1.2 was forgotten.
    meter.ingest(interval(70, -150), at(3.3));
    // Without the reset, silence from 1.2 to 3.3 would have passed two seconds and dropped the
    // signal.
    EXPECT_TRUE(meter.hasSignal());
    // Id 5 follows the last id, 4, from before the reset.
    EXPECT_EQ(pointIDs(meter), (std::vector<std::int64_t>{5}));
    // The statistics publish with this first interval.
    EXPECT_EQ(meter.statistics().sampleCount, 4800);
    // So does the next spectrum; the feedback candidate was forgotten too.
    meter.ingest(withSpectrum(flatSpectrum(50, 1000, feedbackTone)), at(3.4));
    // The dominant frequency refreshes at once.
    EXPECT_EQ(meter.dominantFrequency(), 1000);
    // The spectrum restarts unsmoothed, with peaks equal to the levels.
    EXPECT_EQ(meter.bandPeaks(), meter.bandLevels());
    // The new candidate needs a full second again before it can warn.
    EXPECT_EQ(meter.feedbackWarning(), std::nullopt);
}

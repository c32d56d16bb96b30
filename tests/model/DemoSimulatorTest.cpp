/*
 * Tests the demo simulator through RecordingTarget, which stands in for the root model. It logs
 * every cue-list publication, audio block and measurement interval along with the seconds elapsed
 * on the manual clock. The fixture gives the simulator a one-hour timer, so only the test's own
 * tick() calls advance it, ten per simulated second. The tests cover the five-cue script and its
 * timecode cue, levels within the script's wander, configuration changes, stopping and restarting,
 * and the sample device roster.
 */
#include <cmath>
#include <vector>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "EventLoopWait.h"

#include "common/Clock.h"
#include "measurement/SPLMath.h"
#include "model/DemoSimulator.h"

using namespace viruro;

namespace {

// One cue-list publication: when it happened, the workspace name, and the cues with the running
// cue first.
struct Publication {
    double at; // s after the start
    QString workspace;
    std::vector<QLabCue> cues;
};

// One measurement interval and the second at which it arrived.
struct Delivery {
    double at;
    MeasurementInterval interval;
};

// Stands where the root model does and keeps what the simulator hands it.
class RecordingTarget final : public DemoSimulator::Target {
public:
    // start_ is taken when the target is made, so seconds() counts from before the simulator
    // starts.
    explicit RecordingTarget(const ManualClock& clock) : clock_(clock), start_(clock.now()) {}

    void showDemoQLab(const QString& workspace, const std::vector<QLabCue>& cues) override
    {
        publications.push_back({seconds(), workspace, cues});
    }
    // Only counts the samples, and checks that each audio block matches the interval made from it.
    void recordDemoAudio(std::span<const float> samples, double sampleRate, const MeasurementInterval& interval) override
    {
        audioSamples += samples.size();
        EXPECT_EQ(sampleRate, 48000);
        EXPECT_EQ(interval.sampleCount, static_cast<std::int64_t>(samples.size()));
    }
    void ingest(const MeasurementInterval& interval, Date date) override
    {
        // Each interval must arrive stamped with the clock's current time.
        EXPECT_EQ(date, clock_.now());
        deliveries.push_back({seconds(), interval});
    }

    double seconds() const { return (clock_.now() - start_).count(); }

    std::vector<Publication> publications;
    std::vector<Delivery> deliveries;
    std::size_t audioSamples = 0;

private:
    const ManualClock& clock_;
    Date start_;
};

struct DemoSimulatorTest : ::testing::Test {
    ManualClock clock;
    // The target is declared before the simulator, which is constructed with a reference to it.
    RecordingTarget target{clock};
    // The loop's own timer is kept out of the way; the test ticks by hand.
    DemoSimulator simulator{target, clock, std::chrono::hours(1)};

    void startAndWait()
    {
        simulator.start();
        // The first publication may arrive after start() returns, so the wait is for the count to
        // grow.
        const auto before = target.publications.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return target.publications.size() > before; }, test::patienceMilliseconds));
    }

    // Ticks every 0.1 s for `seconds`.
    void run(double seconds)
    {
        // The tick count is the rounded value of seconds × 10; run(0.2), for example, makes 2
        // ticks.
        for (int i = 0; i < std::lround(seconds * 10); ++i) {
            clock.advance(Seconds(0.1));
            simulator.tick();
        }
    }

    const QLabCue& runningCue(const Publication& publication) const { return publication.cues.at(0); }
};

// Noise of rms 0.6·a plus a sine of amplitude a: the block's raw power is 0.86·a².
double expectedRawLevel(double amplitudeDB) { return amplitudeDB + 10 * std::log10(0.36 + 0.5); }

} // namespace

TEST_F(DemoSimulatorTest, PlaysTheFiveCueScriptWithItsTimecodeCue)
{
    startAndWait();
    ASSERT_EQ(target.publications.size(), 1u);
    const Publication& first = target.publications[0];
    EXPECT_EQ(first.workspace, QStringLiteral("Demo Show"));
    ASSERT_EQ(first.cues.size(), 2u);
    EXPECT_EQ(runningCue(first).id, "demo-1");
    EXPECT_EQ(runningCue(first).name, "House to Half");
    EXPECT_EQ(runningCue(first).type, "Light");
    EXPECT_EQ(runningCue(first).duration, 6.0);
    EXPECT_EQ(runningCue(first).actionElapsed, 0.0);
    EXPECT_EQ(runningCue(first).startedAt, clock.now());
    EXPECT_FALSE(runningCue(first).parentID);
    const QLabCue& timecode = first.cues[1];
    EXPECT_EQ(timecode.id, "demo-timecode");
    EXPECT_EQ(timecode.number, "TC");
    EXPECT_EQ(timecode.type, "Timecode");
    EXPECT_EQ(timecode.timecodeStart, "01:00:00:00");
    EXPECT_EQ(timecode.timecodeRateIndex, 1);
    EXPECT_EQ(timecode.timecodeOutputType, 1);
    // The timecode cue is reported as started one second before the first cue.
    EXPECT_EQ(timecode.startedAt, clock.now() - Seconds(1));

    run(63);
    std::vector<std::string> numbers;
    for (const Publication& publication : target.publications) {
        numbers.push_back(runningCue(publication).number);
        EXPECT_EQ(publication.cues.at(1), timecode) << "the timecode cue is made once";
    }
    // 63 s covers one pass of the five cues, just over 62 s, plus the start of the second pass.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "5", "12", "14", "21", "1"}));
    // Each cue runs its duration plus the tick that notices its end.
    for (std::size_t i = 1; i < target.publications.size(); ++i) {
        const double ran = target.publications[i].at - target.publications[i - 1].at;
        EXPECT_NEAR(ran, DemoSimulator::script[i - 1].duration + 0.1, 0.01) << i;
    }
    // 63 s at ten ticks a second makes 630 intervals of 4800 samples each.
    EXPECT_EQ(target.deliveries.size(), 630u);
    EXPECT_EQ(target.audioSamples, 630u * 4800u);
}

TEST_F(DemoSimulatorTest, LevelsFollowTheScriptWithinTheWander)
{
    simulator.configure(FrequencyWeighting::z, TimeWeighting::fast, 0);
    startAndWait();
    run(63);
    std::size_t finaleIntervals = 0;
    std::size_t withSpectrum = 0;
    for (const Delivery& delivery : target.deliveries) {
        EXPECT_EQ(delivery.interval.sampleCount, 4800);
        withSpectrum += delivery.interval.spectrum.has_value();
        // The cue that was running when the interval was made.
        std::size_t index = 0;
        for (std::size_t i = 0; i < target.publications.size(); ++i) {
            if (target.publications[i].at <= delivery.at) {
                index = i % DemoSimulator::script.size();
            }
        }
        const double level = DemoSimulator::script[index].level;
        const double raw = delivery.interval.rawLevelDBFS();
        // The raw level may wander 6 dB either side of the cue's level, with 0.5 dB extra
        // tolerance.
        EXPECT_GE(raw, expectedRawLevel(level - 6) - 0.5) << delivery.at;
        EXPECT_LE(raw, expectedRawLevel(level + 6) + 0.5) << delivery.at;
        finaleIntervals += DemoSimulator::script[index].number == "21";
    }
    // More than 150 intervals, so over 15 s, fall within the finale cue.
    EXPECT_GT(finaleIntervals, 150u);
    // The analyzer's window fills after a few blocks; then every interval has a spectrum.
    EXPECT_GE(withSpectrum, target.deliveries.size() - 4);
}

TEST_F(DemoSimulatorTest, ConfigurationTakesEffectFromTheNextTick)
{
    startAndWait();
    run(10); // into "Preshow Music Fade", a 440 Hz tone
    // Weighted energy over raw energy, in dB, for the latest interval. With flat weighting this
    // equals the configured offset.
    const auto ratioDB = [&] {
        const MeasurementInterval& last = target.deliveries.back().interval;
        return 10 * std::log10(last.energy / last.rawEnergy);
    };
    simulator.configure(FrequencyWeighting::z, TimeWeighting::fast, 0);
    run(0.2);
    EXPECT_NEAR(ratioDB(), 0, 0.2);
    simulator.configure(FrequencyWeighting::z, TimeWeighting::slow, 94);
    // One tick is enough: the interval made right after configure already carries the 94 dB
    // offset.
    run(0.1);
    EXPECT_NEAR(ratioDB(), 94, 0.2);
    simulator.configure(FrequencyWeighting::a, TimeWeighting::slow, 94);
    // About 15 s in, the run is in the 55 Hz cue, which A weighting pulls more than 3 dB below the
    // 94 dB offset.
    run(5); // "Thunder Ambience", 55 Hz, far down the A curve
    EXPECT_LT(ratioDB(), 94 - 3);
}

TEST_F(DemoSimulatorTest, StopEndsTheLoopAndStartBeginsAgainAtTheFirstCue)
{
    // This simulator runs on its own 1 ms timer, while the fixture's simulator is never started.
    DemoSimulator looping(target, clock, std::chrono::milliseconds(1));
    looping.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.deliveries.size() >= 3; }, test::patienceMilliseconds));
    EXPECT_TRUE(looping.isRunning());
    looping.stop();
    EXPECT_FALSE(looping.isRunning());
    const auto delivered = target.deliveries.size();
    // 30 ms covers many 1 ms timer steps, so any delivery after stop() would show up in the count.
    QTest::qWait(30);
    EXPECT_EQ(target.deliveries.size(), delivered);

    // A restart must begin the script again at cue "1" with its start time set to now, not resume
    // the cue that was running.
    clock.advance(Seconds(20)); // past the first cue's end
    looping.start();
    // Two publications are needed: one from the first start and one from the restart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.publications.size() >= 2; }, test::patienceMilliseconds));
    EXPECT_EQ(runningCue(target.publications.back()).number, "1");
    EXPECT_EQ(runningCue(target.publications.back()).startedAt, clock.now());
    looping.stop();
}

TEST(DemoDanteRoster, SixDevicesSeenTenMinutesAgoWithStageBox2DroppedOut)
{
    // A fixed reference time makes every expected date exact.
    const Date now = DateText::fromReferenceSeconds(800000000);
    struct Expected {
        const char* name;
        const char* model;
        const char* manufacturer;
        const char* address;
    };
    // The offline device comes first, then the online devices in name order.
    const Expected expected[] = {
        {"Stage-Box-2", "DX168", "Allen & Heath", "192.168.1.22"}, // offline first
        {"Amp-Rack-L", "D80", "d&b audiotechnik", "192.168.1.24"},
        {"Amp-Rack-R", "D80", "d&b audiotechnik", "192.168.1.25"},
        {"FOH-Desk", "SQ-7", "Allen & Heath", "192.168.1.20"},
        {"QLab-Mac", "DVS", "Audinate", "192.168.1.23"},
        {"Stage-Box-1", "DX168", "Allen & Heath", "192.168.1.21"},
    };
    const DanteRoster roster = DemoSimulator::sampleDanteRoster(true, now);
    const auto devices = roster.sortedDevices();
    ASSERT_EQ(devices.size(), std::size(expected));
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const DanteDevice& device = devices[i];
        EXPECT_EQ(device.id, expected[i].name);
        EXPECT_EQ(device.model, expected[i].model) << device.id;
        EXPECT_EQ(device.manufacturer, expected[i].manufacturer) << device.id;
        EXPECT_EQ(device.address, expected[i].address) << device.id;
        EXPECT_EQ(device.firmware, "4.2.1") << device.id;
        EXPECT_EQ(device.firstSeen, now - Seconds(600)) << device.id;
        EXPECT_EQ(device.isOnline, i != 0) << device.id;
    }
    ASSERT_EQ(roster.events().size(), 1u);
    EXPECT_EQ(roster.events().front().device, "Stage-Box-2");
    EXPECT_EQ(roster.events().front().kind, DanteEvent::Kind::droppedOut);
    // The roster holds one dropout event, 42 s before now, for the offline device.
    EXPECT_EQ(roster.events().front().date, now - Seconds(42));

    // Without the dropout, every device is online and there are no events.
    const DanteRoster calm = DemoSimulator::sampleDanteRoster(false, now);
    EXPECT_TRUE(calm.offlineDevices().empty());
    EXPECT_TRUE(calm.events().empty());
}

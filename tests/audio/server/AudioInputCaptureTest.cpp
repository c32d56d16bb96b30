/*
 * Runs AudioInput against a live sound server through PulseAudioBackend, and skips each test when
 * pactl gets no answer. Each test loads server modules such as sine, pipe or remap sources through
 * SoundServer::Module, starts a Capture on a named or default source, and checks the status,
 * device and format AudioInput reports. Level checks compare each interval's energy per sample
 * with the level of a sine of known amplitude, after skipping the first intervals while the source
 * settles. Destroying a Module removes its source, as the reset in the device-follow test relies
 * on.
 */
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "PipeWriter.h"
#include "ServiceGuard.h"
#include "SoundServer.h"
#include "audio/AudioInput.h"
#include "audio/PulseAudioBackend.h"
#include "measurement/MeasurementPipeline.h"
#include "measurement/SPLMath.h"

using namespace std::chrono_literals;
using viruro::AudioInput;
using viruro::MeasurementInterval;
using viruro::test::SoundServer;
using viruro::test::waitUntil;

namespace {

// The level of a sine of amplitude `amplitude` relative to full scale.
double sineLevel(double amplitude)
{
    // The mean square of a sine of peak a is a²/2, so an amplitude of 0.5 passes 0.125 to
    // decibels.
    return viruro::SPLMath::decibels(amplitude * amplitude / 2);
}

double leq(const MeasurementInterval& interval)
{
    // Dividing energy by sampleCount gives a per-sample figure that is comparable with sineLevel,
    // whatever the interval's length.
    return viruro::SPLMath::decibels(interval.energy / static_cast<double>(interval.sampleCount));
}

// A live input on the real server measuring unweighted, uncalibrated levels, with the
// intervals it delivers.
struct Capture {
    Capture()
    {
        input.pipeline()->configure(viruro::FrequencyWeighting::z, viruro::TimeWeighting::fast, 0, std::nullopt);
        input.onInterval = [this](const MeasurementInterval& interval) { intervals.push_back(interval); };
    }

    // The intervals after the first `settle` ones, once `count` of them have arrived: a new
    // source may take about 2 s to deliver its first block, and the first blocks start from
    // silence.
    std::vector<MeasurementInterval> steadyIntervals(std::size_t settle, std::size_t count)
    {
        // Clearing first makes settle count from this call rather than from start, so intervals
        // gathered earlier do not count toward settling.
        intervals.clear();
        waitUntil([&] { return intervals.size() >= settle + count; }, viruro::test::patience);
        // On timeout an empty vector is returned, and the callers' size assertions then report the
        // shortfall.
        if (intervals.size() < settle + count)
            return {};
        const auto first = intervals.begin() + static_cast<std::ptrdiff_t>(settle);
        return {first, first + static_cast<std::ptrdiff_t>(count)};
    }

    AudioInput input{std::make_unique<viruro::PulseAudioBackend>(SoundServer::patience),
        std::make_shared<viruro::MeasurementPipeline>(viruro::AppClock::shared())};
    std::vector<MeasurementInterval> intervals;
};

class AudioInputCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { VIRURO_REQUIRE_SERVICE(SoundServer::isAvailable(), "no sound server answers pactl"); }
};

TEST_F(AudioInputCaptureTest, MeasuresASineSourceInTenthsOfASecond)
{
    SoundServer::Module sine("module-sine-source", {"source_name=viruro_test_sine", "rate=48000", "frequency=1000"});
    ASSERT_TRUE(sine.isLoaded());
    Capture capture;
    capture.input.start("viruro_test_sine", 0);
    ASSERT_EQ(capture.input.status(), AudioInput::Status::running);
    EXPECT_EQ(capture.input.sampleRate(), 48000);
    EXPECT_EQ(capture.input.channelCount(), 1);

    const auto steady = capture.steadyIntervals(10, 10);
    ASSERT_EQ(steady.size(), 10u) << "the sine source delivered too few intervals";
    for (const MeasurementInterval& interval : steady) {
        // At 48000 Hz, 4800 samples are one tenth of a second per interval.
        EXPECT_EQ(interval.sampleCount, 4800);
        EXPECT_EQ(interval.sampleRate, 48000);
        // The test expects the sine module's output to measure as a 0.5 amplitude sine, within 0.1
        // dB.
        EXPECT_NEAR(leq(interval), sineLevel(0.5), 0.1);
    }
}

// Interleaved stereo frames: channel 0 a quiet tone, channel 1 a loud one.
std::vector<float> stereoTones(double seconds)
{
    // For example, 4 s gives 192000 frames and 384000 interleaved floats.
    const auto frames = static_cast<std::size_t>(48000 * seconds);
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // Both channels share one 1 kHz phase and differ only in amplitude, 0.1 against 0.5, so
        // the measured level shows which channel was read.
        const double phase = std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 48000);
        samples[2 * i] = static_cast<float>(0.1 * phase);
        samples[2 * i + 1] = static_cast<float>(0.5 * phase);
    }
    return samples;
}

TEST_F(AudioInputCaptureTest, AChannelBeyondTheDeviceMeasuresItsLastChannel)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath("stereo");
    SoundServer::Module pipe("module-pipe-source",
        {"source_name=viruro_test_pipe", "file=" + fifo, "format=float32le", "rate=48000", "channels=2",
            "channel_map=front-left,front-right"});
    ASSERT_TRUE(pipe.isLoaded());
    Capture capture;
    // Channel 5 does not exist on this two-channel source. The level checks below expect channel
    // 1, the louder one, to be measured.
    capture.input.start("viruro_test_pipe", 5);
    ASSERT_EQ(capture.input.status(), AudioInput::Status::running);
    EXPECT_EQ(capture.input.channelCount(), 2);

    viruro::test::PipeWriter writer(fifo, stereoTones(4));
    ASSERT_TRUE(writer.isOpen());
    writer.start();
    // 2 settling intervals plus 20 of 0.1 s need about 2.2 s of the 4 s written, so the pipe does
    // not run dry first.
    const auto steady = capture.steadyIntervals(2, 20);
    ASSERT_EQ(steady.size(), 20u) << "the pipe source delivered too few intervals";
    for (const MeasurementInterval& interval : steady) {
        EXPECT_EQ(interval.sampleCount, 4800);
        EXPECT_NEAR(leq(interval), sineLevel(0.5), 0.1);
    }
    capture.input.stop();
}

TEST_F(AudioInputCaptureTest, FollowsARequestedDeviceThatGoesAndComesBack)
{
    const QStringList micArguments{"source_name=viruro_test_mic", "master=vsink.monitor", "channels=1",
        "channel_map=mono", "source_properties=device.description=TestMic"};
    Capture capture;
    capture.input.start("viruro_test_mic", 0);
    // The source does not exist yet, so start reports deviceUnavailable, and the input is expected
    // to keep watching for that name.
    EXPECT_EQ(capture.input.status(), AudioInput::Status::deviceUnavailable);
    EXPECT_FALSE(capture.input.activeDevice().has_value());

    QElapsedTimer clock;
    clock.start();
    qint64 lastListChange = 0;
    // Keeps the time of the last devicesChanged notice, so the restart delay can be measured
    // below.
    QObject::connect(&capture.input, &AudioInput::devicesChanged, [&] { lastListChange = clock.elapsed(); });
    auto isListed = [&] {
        const auto& devices = capture.input.devices();
        return std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d.uid == "viruro_test_mic"; });
    };

    auto mic = std::make_unique<SoundServer::Module>("module-remap-source", micArguments);
    ASSERT_TRUE(mic->isLoaded());
    ASSERT_TRUE(waitUntil([&] { return capture.input.status() == AudioInput::Status::running; }, viruro::test::patience));
    EXPECT_TRUE(isListed());
    // Checking against 390 ms rather than 400 leaves 10 ms of slack for timer rounding.
    EXPECT_GE(clock.elapsed() - lastListChange, 390) << "the restart must wait 0.4 s after the last notice";
    EXPECT_EQ(capture.input.activeDevice()->uid, "viruro_test_mic");

    // Unloading the module removes the source, and the input is expected to notice this without
    // any call from the test.
    mic.reset();
    ASSERT_TRUE(waitUntil([&] { return capture.input.status() == AudioInput::Status::deviceUnavailable; }, viruro::test::patience));
    EXPECT_FALSE(isListed());
    EXPECT_FALSE(capture.input.activeDevice().has_value());

    // Loading the same module again brings back the same source name, and capture is expected to
    // resume without another start.
    mic = std::make_unique<SoundServer::Module>("module-remap-source", micArguments);
    ASSERT_TRUE(waitUntil([&] { return capture.input.status() == AudioInput::Status::running; }, viruro::test::patience));
    EXPECT_EQ(capture.input.activeDevice()->uid, "viruro_test_mic");
    capture.input.stop();
}

TEST_F(AudioInputCaptureTest, AnEmptyRequestMeasuresTheServersDefaultSourceAndFollowsIt)
{
    // Restores the server's default source when it goes out of scope, so a failed assertion does
    // not leave the sine source as default.
    SoundServer::DefaultSourceGuard restoreDefault;
    SoundServer::Module sine("module-sine-source", {"source_name=viruro_test_sine", "rate=48000", "frequency=1000"});
    ASSERT_TRUE(SoundServer::pactl({"set-default-source", "viruro_test_sine"}));
    Capture capture;
    // An empty name asks for the server's default source, which here is the sine source just set.
    capture.input.start("", 0);
    ASSERT_EQ(capture.input.status(), AudioInput::Status::running);
    EXPECT_EQ(capture.input.activeDevice()->uid, "viruro_test_sine");
    const auto steady = capture.steadyIntervals(10, 3);
    ASSERT_EQ(steady.size(), 3u);
    EXPECT_NEAR(leq(steady.back()), sineLevel(0.5), 0.1);

    // Changing the default while capturing should move the input to vmic, with no new start call.
    ASSERT_TRUE(SoundServer::pactl({"set-default-source", "vmic"}));
    EXPECT_TRUE(waitUntil([&] { return capture.input.activeDevice()->uid == "vmic"; }, viruro::test::patience));
    EXPECT_EQ(capture.input.status(), AudioInput::Status::running);
    capture.input.stop();
}

} // namespace

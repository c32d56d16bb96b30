/*
 * Tests AudioInput against a scripted backend: device choice, starting and stopping, how intervals
 * are delivered, failures, and delayed restarts after device or configuration notices. Every test
 * gets a fresh fixture. It holds a backend with a two-channel USB default and a one-channel
 * built-in microphone, an input whose restart delay is kDelay, a list of every interval delivered,
 * a count of observer signals, and a capture of the audio log. feedRunningEngine feeds a buffer on
 * the test thread and empties the event loop once, so its intervals arrive at once. Tests that
 * notify from other threads, or that wait for delayed restarts, run the event loop with waitUntil
 * or runEventLoop.
 */
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "ScriptedAudioBackend.h"
#include "audio/AudioInput.h"
#include "measurement/MeasurementPipeline.h"
#include "measurement/RecordingSink.h"

using namespace std::chrono_literals;
using viruro::AudioEngineError;
using viruro::AudioFormat;
using viruro::AudioInput;
using viruro::AudioInputDevice;
using viruro::CapturedBuffer;
using viruro::MeasurementInterval;
using viruro::test::ScriptedAudioBackend;
using Status = AudioInput::Status;

namespace {

AudioInputDevice device(std::uint32_t id, const QString& uid, const QString& name, int channels, double rate)
{
    // Every device lists the same three rates. The sample-rate test relies on 48000 and 96000
    // being listed and 12345 not.
    return {id, uid, name, channels, rate, {44100, 48000, 96000}};
}

// Collects what the audio input writes to its log.
class AudioLogCapture {
public:
    AudioLogCapture()
    {
        current = this;
        // A Qt message handler is a plain function pointer and cannot capture, so the static
        // current pointer leads it to this instance. Only messages of the "Viruro.Audio" category
        // are kept.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QByteArrayView(context.category) == "Viruro.Audio")
                current->messages.push_back(message);
        });
    }
    ~AudioLogCapture()
    {
        // Putting back the earlier handler stops the next test's messages from reaching a
        // destroyed object.
        qInstallMessageHandler(previous_);
        current = nullptr;
    }
    QStringList messages;

private:
    // Only one capture can be live at a time, because each constructor overwrites this pointer.
    static inline AudioLogCapture* current = nullptr;
    QtMessageHandler previous_;
};

// Long enough that a loaded machine still runs the notices of a burst within it.
constexpr auto kDelay = 150ms;

class AudioInputTest : public ::testing::Test {
protected:
    AudioInputTest()
    {
        auto scripted = std::make_unique<ScriptedAudioBackend>();
        // A raw pointer is kept after ownership moves into input, so tests can script the backend
        // for as long as input lives.
        backend = scripted.get();
        backend->devices = {device(1, "usb", "USB Interface", 2, 48000), device(2, "builtin", "Built-in Microphone", 1, 44100)};
        backend->defaultID = 1;
        input = std::make_unique<AudioInput>(std::move(scripted),
            std::make_shared<viruro::MeasurementPipeline>(viruro::AppClock::shared()), kDelay);
        input->onInterval = [this](const MeasurementInterval& interval) { intervals.push_back(interval); };
        // Any of the five observer signals raises one counter, so a test can assert that a restart
        // told observers nothing.
        for (auto signal : {&AudioInput::statusChanged, &AudioInput::devicesChanged, &AudioInput::activeDeviceChanged,
                 &AudioInput::channelCountChanged, &AudioInput::sampleRateChanged})
            QObject::connect(input.get(), signal, [this] { ++notifications; });
    }

    // Feeds one buffer of the running engine whose channel c holds the constant (c + 1) / 10,
    // and waits for the intervals it completes to arrive.
    void feedRunningEngine(std::int64_t frames)
    {
        auto engine = backend->runningEngine();
        ASSERT_TRUE(engine);
        const int channels = engine->format.channelCount;
        std::vector<float> samples(static_cast<std::size_t>(frames * channels));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(static_cast<int>(i % static_cast<std::size_t>(channels)) + 1) / 10;
        engine->tap(CapturedBuffer{samples.data(), frames, channels});
        // The tap ran on this thread, so whatever the buffer completed already waits in the
        // mailbox, which one pass of the event loop empties: no time needs to pass.
        QCoreApplication::processEvents();
    }

    // The channel the last interval measured, from its raw energy.
    int measuredChannel() const
    {
        const MeasurementInterval& last = intervals.back();
        // With every sample equal to a, and rawEnergy taken as the sum of squared samples,
        // rawEnergy / sampleCount is a², so the square root gives a. An amplitude of 0.2 then
        // gives lround(2) - 1 = channel 1.
        const double amplitude = std::sqrt(last.rawEnergy / static_cast<double>(last.sampleCount));
        return static_cast<int>(std::lround(amplitude * 10)) - 1;
    }

    std::size_t engineCount() const { return backend->engines.size(); }

    AudioLogCapture log;
    ScriptedAudioBackend* backend = nullptr;
    std::unique_ptr<AudioInput> input;
    std::vector<MeasurementInterval> intervals;
    int notifications = 0;
};

TEST_F(AudioInputTest, ResolvesTheRequestedDeviceWithoutEverFallingBackFromAStoredOne)
{
    backend->devices = {device(1, "u10", "Mic 10", 1, 48000), device(2, "u2", "mic 2", 1, 48000),
        device(3, "ua", "Alpha", 1, 48000)};
    input->refreshDevices();
    ASSERT_EQ(input->devices().size(), 3u);
    // The list is sorted by name, ignoring case, with numbers compared by value. A plain
    // comparison that ignores case would put "Mic 10" before "mic 2".
    EXPECT_EQ(input->devices()[0].name, "Alpha");
    EXPECT_EQ(input->devices()[1].name, "mic 2");
    EXPECT_EQ(input->devices()[2].name, "Mic 10");

    struct Case {
        QString uid;
        std::optional<std::uint32_t> defaultID;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"", 2, 2},               // the default input
        {"", 9, 3},               // a default that is not listed: the first by name
        {"", std::nullopt, 3},    // no default: the first by name
        {"u10", 2, 1},            // the stored device
        {"gone", 2, std::nullopt} // a stored device that is gone is never replaced
    };
    for (const Case& c : cases) {
        backend->defaultID = c.defaultID;
        const auto resolved = input->resolvedDevice(c.uid);
        EXPECT_EQ(resolved ? std::optional(resolved->id) : std::nullopt, c.expected) << c.uid.toStdString();
    }
    backend->devices.clear();
    // With no devices listed, even an empty request for the default resolves to nothing.
    input->refreshDevices();
    EXPECT_FALSE(input->resolvedDevice("").has_value());
}

TEST_F(AudioInputTest, StartCapturesTheResolvedDeviceAndDeliversIntervalsInOrder)
{
    // An empty uid follows the default, id 1, the USB interface.
    input->start("", 0);
    EXPECT_EQ(input->status(), Status::running);
    EXPECT_EQ(input->activeDevice()->id, 1u);
    EXPECT_EQ(input->channelCount(), 2);
    EXPECT_EQ(input->sampleRate(), 48000);
    ASSERT_EQ(engineCount(), 1u);
    // 4800 frames is a tenth of a second at 48 kHz.
    EXPECT_EQ(backend->lastEngine()->bufferFrames, 4800);
    EXPECT_EQ(log.messages, QStringList({"Starting USB Interface: 2 ch @ 48000.000000 Hz, interleaved: true"}));

    // Buffers smaller than an interval add up; the interval closes at the end of the buffer
    // that completes it.
    feedRunningEngine(4800);
    // The first buffer closes an interval of exactly 4800 frames. The next leaves 3000 frames
    // pending, and the third brings that to 6000, which closes a single interval of 6000 rather
    // than splitting it at 4800.
    feedRunningEngine(3000);
    feedRunningEngine(3000);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_EQ(intervals[0].sampleCount, 4800);
    EXPECT_EQ(intervals[1].sampleCount, 6000);
    // Channel 0 was requested, so the measured constant is 0.1.
    EXPECT_EQ(measuredChannel(), 0);

    input->select("builtin", 0);
    EXPECT_EQ(backend->lastEngine()->bufferFrames, 4410) << "a tenth of a second at 44.1 kHz";
}

TEST_F(AudioInputTest, AudioTheEngineLostIsLoggedOnTheMainThreadAndReachesTheRecorder)
{
    // Records each gap with the number of blocks appended before it, so the test can check the
    // order of gaps and blocks.
    struct GapSpy final : viruro::RecordingSink {
        void append(std::span<const float>, double, const std::optional<MeasurementInterval>&, viruro::Date) override
        {
            ++appends;
        }
        void appendGap(double seconds) override { gaps.push_back({seconds, appends}); }
        int appends = 0;
        std::vector<std::pair<double, int>> gaps; // seconds, appends before
    };
    auto spy = std::make_shared<GapSpy>();
    input->start("builtin", 0);
    input->pipeline()->setRecorder(spy);

    // The tap runs on the engine's capture thread.
    std::vector<float> samples(4410, 0.1f);
    std::thread capture([&] {
        auto engine = backend->runningEngine();
        engine->tap(CapturedBuffer{samples.data(), 4410, 1});
        // 8820 frames at 44.1 kHz is the 0.2 s the expected log line reports. The first buffer
        // already completed one interval, so one append comes before the gap.
        engine->tap(CapturedBuffer{samples.data(), 4410, 1, 8820});
    });
    capture.join();
    // Right after the capture thread joins, the message is not yet logged: it waits for the main
    // thread's event loop, which waitUntil then runs.
    EXPECT_FALSE(log.messages.join('\n').contains("fell behind")) << "logged on the capture thread";
    ASSERT_TRUE(viruro::test::waitUntil([&] { return log.messages.join('\n').contains("fell behind"); }, viruro::test::patience));
    EXPECT_TRUE(log.messages.contains("Audio input fell behind: 0.200 s of audio were lost"));
    EXPECT_EQ(spy->gaps, (std::vector<std::pair<double, int>>{{0.2, 1}})) << "the gap comes before the next block";
    // Taking the spy back out means the pipeline no longer holds it after the test.
    input->pipeline()->setRecorder(nullptr);
}

TEST_F(AudioInputTest, AChannelOutsideTheDeviceIsClampedToIt)
{
    struct Case {
        int requested;
        int measured;
    };
    // A channel of 5 is clamped to the last one, 1, and -3 to the first, 0. Each start replaces
    // the engine, so each buffer is measured on its own.
    for (const Case c : {Case{5, 1}, Case{-3, 0}, Case{1, 1}}) {
        input->start("usb", c.requested);
        EXPECT_EQ(input->channelCount(), 2);
        feedRunningEngine(4800);
        EXPECT_EQ(measuredChannel(), c.measured) << "requested " << c.requested;
    }
}

TEST_F(AudioInputTest, ADeniedPermissionStopsEveryRestartUntilAGrantedStart)
{
    backend->grantsPermission = false;
    input->start("", 0);
    EXPECT_EQ(input->status(), Status::permissionDenied);
    EXPECT_EQ(engineCount(), 0u);
    EXPECT_TRUE(log.messages.contains("Microphone access denied"));

    // While permission is denied, neither a select nor a new default after a device notice may
    // start an engine, even after three delays have passed.
    input->select("builtin", 0);
    backend->defaultID = 2;
    backend->announceDeviceChange();
    viruro::test::runEventLoop(kDelay * 3);
    EXPECT_EQ(engineCount(), 0u);

    backend->grantsPermission = true;
    // Only an explicit start asks again, and with permission granted it runs.
    input->start("builtin", 0);
    EXPECT_EQ(input->status(), Status::running);
}

TEST_F(AudioInputTest, AMissingDeviceIsUnavailableUntilItComesBack)
{
    input->start("usb", 0);
    ASSERT_EQ(input->status(), Status::running);
    // A copy of the device is kept so the same device can be listed again later.
    const AudioInputDevice usb = backend->devices[0];

    backend->devices.erase(backend->devices.begin());
    backend->announceDeviceChange();
    ASSERT_TRUE(viruro::test::waitUntil([&] { return input->status() == Status::deviceUnavailable; }, viruro::test::patience));
    EXPECT_FALSE(input->activeDevice().has_value());
    // The built-in default is still listed, yet the input does not switch to it.
    EXPECT_EQ(backend->runningEngine(), nullptr) << "nothing else is measured in its place";

    backend->devices.push_back(usb);
    backend->announceDeviceChange();
    ASSERT_TRUE(viruro::test::waitUntil([&] { return input->status() == Status::running; }, viruro::test::patience));
    EXPECT_EQ(backend->runningEngine()->device.uid, "usb");
}

TEST_F(AudioInputTest, WhileCaptureIsWantedAServerThatIsGoneIsLookedForAndToldApart)
{
    input->start("usb", 0);
    ASSERT_EQ(input->status(), Status::running);
    EXPECT_TRUE(backend->staysConnected);

    // The device list is unchanged, but the server stops answering. The status alone cannot tell
    // these apart, so serverAnswers does.
    backend->answers = false;
    backend->announceDeviceChange();
    ASSERT_TRUE(viruro::test::waitUntil([&] { return input->status() == Status::deviceUnavailable; }, viruro::test::patience));
    EXPECT_FALSE(input->serverAnswers());

    // The server answers again: capture restarts on the requested device.
    backend->answers = true;
    backend->announceDeviceChange();
    ASSERT_TRUE(viruro::test::waitUntil([&] { return input->status() == Status::running; }, viruro::test::patience));
    EXPECT_TRUE(input->serverAnswers());
    EXPECT_EQ(backend->runningEngine()->device.uid, "usb");

    // What was measured before a stop reaches the owner before the stop is told.
    std::vector<float> samples(4800 * 2, 0.1f);
    // This buffer completes one interval that still waits in the mailbox, since no event loop has
    // run since the tap.
    backend->runningEngine()->tap(CapturedBuffer{samples.data(), 4800, 2});
    const std::size_t before = intervals.size();
    std::size_t deliveredWhenStopped = 0;
    QObject::connect(input.get(), &AudioInput::statusChanged, [&] { deliveredWhenStopped = intervals.size(); });
    // The handler records the number of intervals delivered when statusChanged fires. before + 1
    // shows that stop delivers the waiting interval before it reports the new status.
    input->stop();
    EXPECT_EQ(deliveredWhenStopped, before + 1);
    EXPECT_FALSE(backend->staysConnected);
}

TEST_F(AudioInputTest, ADeviceThatCannotBeOpenedOrHasNoUsableFormatIsUnavailable)
{
    input->start("usb", 0);
    ASSERT_EQ(input->status(), Status::running);

    // Device id 2, the built-in microphone, refuses to open.
    backend->refusedDevices = {2};
    input->select("builtin", 0);
    EXPECT_EQ(input->status(), Status::deviceUnavailable);
    EXPECT_EQ(backend->runningEngine(), nullptr);
    EXPECT_EQ(input->activeDevice()->uid, "usb") << "kept after a failed restart";
    backend->refusedDevices.clear();

    // Zero channels, or a sample rate that is zero, negative, NaN or 5, each leave the device
    // unusable.
    const AudioFormat unusable[] = {{0, 48000, true}, {2, 0, true}, {2, -48000, true},
        {2, std::numeric_limits<double>::quiet_NaN(), true}, {2, 5, true}};
    for (const AudioFormat& format : unusable) {
        backend->formats[2] = format;
        // Passing engineCount as the channel makes each select a different request from the last,
        // because a select with an unchanged request does not restart.
        input->select("builtin", static_cast<int>(engineCount()));
        EXPECT_EQ(input->status(), Status::deviceUnavailable) << format.channelCount << " ch @ " << format.sampleRate;
        EXPECT_EQ(backend->runningEngine(), nullptr);
    }
}

TEST_F(AudioInputTest, TapAndStartFailuresAreReportedAndLogged)
{
    input->start("usb", 0);
    ASSERT_EQ(input->status(), Status::running);

    backend->tapError = "no capture thread";
    input->select("builtin", 0);
    EXPECT_EQ(input->status(), Status::failed);
    EXPECT_TRUE(log.messages.contains("installAudioTap failed: no capture thread"));
    backend->tapError.reset();

    // The same start error gives failed when its first field is false and deviceUnavailable when
    // it is true. Channels 1 and 2 keep each select a change.
    backend->startError = AudioEngineError{false, "Connection refused"};
    input->select("builtin", 1);
    EXPECT_EQ(input->status(), Status::failed);
    EXPECT_TRUE(log.messages.contains("engine.start failed: Connection refused"));
    EXPECT_TRUE(backend->lastEngine()->stopped) << "the tap is removed";

    backend->startError = AudioEngineError{true, "No such entity"};
    input->select("builtin", 2);
    EXPECT_EQ(input->status(), Status::deviceUnavailable);

    // A failed restart keeps what the last good start reported.
    EXPECT_EQ(input->activeDevice()->uid, "usb");
    EXPECT_EQ(input->channelCount(), 2);
    EXPECT_EQ(input->sampleRate(), 48000);
}

TEST_F(AudioInputTest, SelectRestartsAtOnceOnlyForAChangeWhileCaptureIsWanted)
{
    // Before any start, select only stores the request.
    input->select("usb", 1);
    EXPECT_EQ(engineCount(), 0u) << "not started yet";

    input->start("usb", 0);
    // Selecting the same device and channel that are running creates no engine.
    input->select("usb", 0);
    EXPECT_EQ(engineCount(), 1u);

    // Another channel of the same device and format: a new engine, observers hear nothing.
    notifications = 0;
    // The device, channel count and rate stay the same, so the old engine is stopped and replaced
    // without a single observer signal.
    input->select("usb", 1);
    EXPECT_EQ(engineCount(), 2u);
    EXPECT_TRUE(backend->engines[0]->stopped);
    EXPECT_EQ(notifications, 0);

    input->stop();
    EXPECT_EQ(input->status(), Status::stopped);
    // Once stopped, a new selection starts nothing.
    input->select("builtin", 0);
    EXPECT_EQ(engineCount(), 2u);
}

TEST_F(AudioInputTest, ANewSampleRateRestartsOnlyWhenCaptureIsWanted)
{
    input->start("usb", 0);
    input->setSampleRate(48000);
    input->setSampleRate(12345);
    // Of the two calls, only one rate write reaches the backend, and no engine restarts.
    EXPECT_EQ(backend->rateWrites.size(), 1u) << "the listed rate is not written again";
    EXPECT_EQ(engineCount(), 1u) << "a refused rate changes nothing";
    const int logged = static_cast<int>(log.messages.size());

    input->setSampleRate(96000);
    EXPECT_EQ(engineCount(), 2u);
    EXPECT_EQ(input->sampleRate(), 96000);
    // 9600 frames is a tenth of a second at 96 kHz.
    EXPECT_EQ(backend->runningEngine()->bufferFrames, 9600);
    EXPECT_EQ(log.messages.size(), logged + 1) << "only the start message";

    // A stopped input (a crew secondary's) keeps the rate for its next start.
    input->stop();
    // The stored rate is used by the next start and starts no engine now.
    input->setSampleRate(44100);
    EXPECT_EQ(engineCount(), 2u);
    EXPECT_EQ(input->status(), Status::stopped);
    input->start("usb", 0);
    EXPECT_EQ(input->sampleRate(), 44100);
}

TEST_F(AudioInputTest, ABurstOfDeviceNoticesRestartsOnceAfterTheLast)
{
    input->start("", 0);
    ASSERT_EQ(engineCount(), 1u);

    // An unrelated change leaves the running capture alone.
    backend->devices.push_back(device(3, "other", "Other", 1, 48000));
    backend->announceDeviceChange();
    viruro::test::runEventLoop(kDelay * 2);
    EXPECT_EQ(engineCount(), 1u);

    // A new default is followed by an empty request.
    backend->defaultID = 2;
    QElapsedTimer clock;
    clock.start();
    qint64 lastNotice = 0;
    // The notices come a fifth of the delay apart, with no event loop between them, so no
    // timer can fire in the gaps however long a busy machine makes them: each notice alone
    // decides when the restart comes.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(kDelay / 5);
        backend->announceDeviceChange();
        lastNotice = clock.elapsed();
    }
    EXPECT_EQ(engineCount(), 1u);
    ASSERT_TRUE(viruro::test::waitUntil([&] { return engineCount() == 2u; }, viruro::test::patience));
    EXPECT_GE(clock.elapsed() - lastNotice, kDelay.count());
    // Waiting two more delays checks that the burst did not also cause a second, later restart.
    viruro::test::runEventLoop(kDelay * 2);
    EXPECT_EQ(engineCount(), 2u);
    EXPECT_EQ(input->activeDevice()->id, 2u);

    // Stopping before the delayed restart fires means no restart at all.
    backend->defaultID = 1;
    backend->announceDeviceChange();
    // The pending restart is dropped by the stop, even though the default changed.
    input->stop();
    viruro::test::runEventLoop(kDelay * 2);
    EXPECT_EQ(engineCount(), 2u);
}

TEST_F(AudioInputTest, AConfigurationNoticeRestartsOnlyWhenTheFormatChangedOrCaptureStopped)
{
    input->start("usb", 0);
    auto engine = backend->runningEngine();
    // The input installs this handler on every engine it starts, and the backend calls it on a
    // configuration notice.
    ASSERT_TRUE(engine && engine->configurationChangeHandler);

    // With the format unchanged and capture running, the notice neither logs nor restarts.
    engine->configurationChangeHandler();
    viruro::test::runEventLoop(kDelay * 2);
    EXPECT_EQ(engineCount(), 1u);
    EXPECT_FALSE(log.messages.contains("Audio configuration changed; restarting"));

    // formats is keyed by device id, here the USB interface. The new rate makes the notice log at
    // once, while the restart waits for the delay.
    backend->formats[1] = AudioFormat{2, 96000, true};
    engine->configurationChangeHandler();
    EXPECT_TRUE(log.messages.contains("Audio configuration changed; restarting"));
    ASSERT_TRUE(viruro::test::waitUntil([&] { return engineCount() == 2u; }, viruro::test::patience));
    EXPECT_EQ(input->sampleRate(), 96000);
    EXPECT_EQ(input->status(), Status::running);

    // Capture that died with its format unchanged restarts too.
    backend->runningEngine()->stopped = true;
    // The newest engine is marked stopped, and its notice restarts capture even though its format
    // did not change.
    backend->engines.back()->configurationChangeHandler();
    ASSERT_TRUE(viruro::test::waitUntil([&] { return engineCount() == 3u; }, viruro::test::patience));
}

} // namespace

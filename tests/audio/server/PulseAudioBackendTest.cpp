#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "LogCapture.h"
#include "PipeWriter.h"
#include "ServiceGuard.h"
#include "SoundServer.h"
#include "audio/PulseAudioBackend.h"
#include "audio/PulseCaptureEngine.h"

using namespace std::chrono_literals;
using viruro::AudioInputDevice;
using viruro::PulseAudioBackend;
using viruro::test::SoundServer;

namespace {

const AudioInputDevice* findDevice(const std::vector<AudioInputDevice>& devices, const QString& uid)
{
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.uid == uid; });
    return found == devices.end() ? nullptr : &*found;
}

class PulseAudioBackendTest : public ::testing::Test {
protected:
    void SetUp() override { VIRURO_REQUIRE_SERVICE(SoundServer::isAvailable(), "no sound server answers pactl"); }

    // An engine on the listed source `uid`, or nothing.
    static std::unique_ptr<viruro::AudioEngine> engineOn(PulseAudioBackend& backend, const QString& uid)
    {
        const auto devices = backend.inputDevices();
        const AudioInputDevice* source = findDevice(devices, uid);
        return source != nullptr ? backend.makeEngine(*source) : nullptr;
    }
};

TEST_F(PulseAudioBackendTest, ListsCaptureSourcesButNoMonitorsAndAnswersTheDefault)
{
    SoundServer::DefaultSourceGuard restoreDefault;
    ASSERT_TRUE(SoundServer::pactl({"set-default-source", "vmic"}));
    PulseAudioBackend backend(SoundServer::patience);

    const auto devices = backend.inputDevices();
    const AudioInputDevice* mic = findDevice(devices, "vmic");
    ASSERT_NE(mic, nullptr);
    EXPECT_EQ(mic->name, "VirtualMic");
    EXPECT_EQ(mic->inputChannels, 1);
    EXPECT_EQ(mic->nominalSampleRate, 48000);
    EXPECT_EQ(mic->availableSampleRates, (std::vector<double>{44100, 48000, 88200, 96000, 176400, 192000}));
    EXPECT_EQ(findDevice(devices, "vsink.monitor"), nullptr);
    EXPECT_EQ(backend.defaultInputDeviceID(), mic->id);

    // A monitor as the default is still answered, though it is not listed.
    ASSERT_TRUE(SoundServer::pactl({"set-default-source", "vsink.monitor"}));
    const auto monitorID = backend.defaultInputDeviceID();
    ASSERT_TRUE(monitorID.has_value());
    EXPECT_TRUE(std::none_of(devices.begin(), devices.end(), [&](const auto& d) { return d.id == *monitorID; }));
}

TEST_F(PulseAudioBackendTest, NoticesSourcesThatComeAndGo)
{
    PulseAudioBackend backend(SoundServer::patience);
    int notices = 0;
    backend.addChangeListener([&] { ++notices; });

    SoundServer::Module stereo("module-remap-source",
        {"source_name=viruro_test_stereo", "master=vsink.monitor", "channels=2", "channel_map=front-left,front-right",
            "source_properties=device.description=TestStereo"});
    ASSERT_TRUE(stereo.isLoaded());
    ASSERT_TRUE(viruro::test::waitUntil([&] { return notices > 0; }, viruro::test::patience));
    const auto devices = backend.inputDevices();
    const AudioInputDevice* added = findDevice(devices, "viruro_test_stereo");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "TestStereo");
    EXPECT_EQ(added->inputChannels, 2);

    notices = 0;
    stereo.unload();
    ASSERT_TRUE(viruro::test::waitUntil([&] { return notices > 0; }, viruro::test::patience));
    EXPECT_EQ(findDevice(backend.inputDevices(), "viruro_test_stereo"), nullptr);
}

TEST_F(PulseAudioBackendTest, KeepsAStandardCaptureRatePerDevice)
{
    PulseAudioBackend backend(SoundServer::patience);
    const AudioInputDevice* mic = nullptr;
    auto devices = backend.inputDevices();
    ASSERT_NE(mic = findDevice(devices, "vmic"), nullptr);
    const std::uint32_t id = mic->id;

    for (double refused : {12345.0, 0.0, -48000.0, 384000.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(backend.setNominalSampleRate(refused, id)) << refused;
    EXPECT_FALSE(backend.setNominalSampleRate(44100, std::numeric_limits<std::uint32_t>::max() - 1));

    for (double rate : {8000.0, 44100.0, 192000.0}) {
        EXPECT_TRUE(backend.setNominalSampleRate(rate, id)) << rate;
        devices = backend.inputDevices();
        ASSERT_NE(mic = findDevice(devices, "vmic"), nullptr);
        EXPECT_EQ(mic->nominalSampleRate, rate);
    }
    // The rate belongs to this back end's process, not to the server.
    PulseAudioBackend other(SoundServer::patience);
    EXPECT_EQ(findDevice(other.inputDevices(), "vmic")->nominalSampleRate, 48000);
}

TEST_F(PulseAudioBackendTest, AnEngineDeliversBuffersOfTheTapsSizeUntilStopped)
{
    SoundServer::Module sine("module-sine-source", {"source_name=viruro_test_sine", "rate=48000", "frequency=1000"});
    ASSERT_TRUE(sine.isLoaded());
    PulseAudioBackend backend(SoundServer::patience);
    const auto devices = backend.inputDevices();
    const AudioInputDevice* source = findDevice(devices, "viruro_test_sine");
    ASSERT_NE(source, nullptr);

    auto engine = backend.makeEngine(*source);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->inputFormat(), (viruro::AudioFormat{1, 48000, true}));
    std::atomic<int> buffers{0};
    std::atomic<bool> allOfTheTapsSize{true};
    ASSERT_FALSE(engine->installTap(4800, [&](const viruro::CapturedBuffer& buffer) {
        allOfTheTapsSize = allOfTheTapsSize && buffer.frameCount == 4800 && buffer.channelCount == 1;
        ++buffers;
    }));
    ASSERT_FALSE(engine->start());
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(viruro::test::waitUntil([&] { return buffers >= 5; }, viruro::test::patience));
    engine->stop();
    const int delivered = buffers;
    viruro::test::runEventLoop(300ms);
    EXPECT_EQ(buffers, delivered) << "the tap is never called once stop returns";
    EXPECT_TRUE(allOfTheTapsSize);

    // A device that went away is not opened, and nothing is opened in its place.
    sine.unload();
    EXPECT_FALSE(backend.makeEngine(*source));
}

TEST_F(PulseAudioBackendTest, AnEngineThatFallsBehindCountsEveryFrameItLost)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath("numbers");
    SoundServer::Module pipe("module-pipe-source",
        {"source_name=viruro_test_numbers", "file=" + fifo, "format=float32le", "rate=48000", "channels=1",
            "channel_map=mono"});
    ASSERT_TRUE(pipe.isLoaded());
    PulseAudioBackend backend(SoundServer::patience);
    auto engine = engineOn(backend, "viruro_test_numbers");
    ASSERT_TRUE(engine);
    auto* capture = dynamic_cast<viruro::PulseCaptureEngine*>(engine.get());
    ASSERT_NE(capture, nullptr);

    // Every frame carries its own number, so what arrived tells what was lost.
    const auto numbered = [](std::size_t first, std::size_t count) {
        std::vector<float> samples(count);
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = std::ldexp(static_cast<float>(first + i), -20);
        return samples;
    };
    // Written by the capture thread only, read by the test as it goes: each on its own.
    std::atomic<bool> stuck{true};
    std::atomic<std::int64_t> lastNumber = 0;
    std::atomic<std::int64_t> delivered = 0;
    std::atomic<std::int64_t> reportedLost = 0;
    ASSERT_FALSE(engine->installTap(4800, [&](const viruro::CapturedBuffer& buffer) {
        while (stuck)
            std::this_thread::sleep_for(5ms);
        reportedLost += buffer.framesLostBefore;
        for (std::int64_t i = 0; i < buffer.frameCount; ++i) {
            const auto number = static_cast<std::int64_t>(std::ldexp(buffer.samples[i], 20));
            if (number > 0) { // the source may add silence while nobody writes to it
                ++delivered;
                lastNumber = number;
            }
        }
    }));
    ASSERT_FALSE(engine->start());

    // Ten seconds while the tap is stuck are more than the engine holds (and far less than the
    // server keeps for a client that does not read); one more second after it is free again,
    // played as a source plays it, shows where the numbers went on. (Played at once, the whole
    // second could arrive before the tap has emptied the engine, and be lost with the rest.)
    constexpr std::size_t stuckFrames = 10 * 48000;
    constexpr std::size_t total = stuckFrames + 48000;
    {
        viruro::test::PipeWriter writer(fifo, numbered(1, stuckFrames));
        ASSERT_TRUE(writer.isOpen());
        writer.start();
        ASSERT_TRUE(viruro::test::waitUntil([&] { return writer.isDrained(); }, 20s));
        // A drained pipe has only reached the server: on a busy machine the numbers can still
        // be in the server or on their way to the program. The tap stays stuck until the
        // engine has had more than it holds.
        ASSERT_TRUE(viruro::test::waitUntil([&] { return capture->framesLostSoFar() > 0; }, viruro::test::patience));
        stuck = false;
        viruro::test::PipeWriter more(fifo, numbered(stuckFrames + 1, total - stuckFrames));
        ASSERT_TRUE(more.isOpen());
        more.start(48000);
        // Only a last partial buffer stays behind.
        const auto settled = [&] { return lastNumber > std::int64_t(total) - 4800; };
        EXPECT_TRUE(viruro::test::waitUntil(settled, viruro::test::patience));
    }
    // The capture thread has ended: the counts are final.
    engine->stop();
    EXPECT_GT(reportedLost, 0);
    EXPECT_EQ(reportedLost, capture->framesLostSoFar()) << "every loss is reported with a buffer";
    EXPECT_EQ(reportedLost, lastNumber - delivered) << "every frame missing before the last one arrived is counted";
}

TEST_F(PulseAudioBackendTest, ATapThatThrowsEndsTheCaptureWithANotice)
{
    SoundServer::Module sine("module-sine-source", {"source_name=viruro_test_sine", "rate=48000", "frequency=1000"});
    ASSERT_TRUE(sine.isLoaded());
    PulseAudioBackend backend(SoundServer::patience);
    auto engine = engineOn(backend, "viruro_test_sine");
    ASSERT_TRUE(engine);

    viruro::test::LogCapture log("Viruro.Audio");
    std::atomic<int> calls{0};
    int notices = 0;
    engine->setConfigurationChangeHandler([&] { ++notices; });
    ASSERT_FALSE(engine->installTap(4800, [&](const viruro::CapturedBuffer&) {
        ++calls;
        throw std::runtime_error("out of scratch space");
    }));
    ASSERT_FALSE(engine->start());
    ASSERT_TRUE(viruro::test::waitUntil([&] { return notices > 0; }, viruro::test::patience));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(log.count("Capture stopped: out of scratch space"), 1);
    viruro::test::runEventLoop(200ms);
    EXPECT_EQ(calls, 1) << "a tap that threw is not called again";
    engine->stop();
}

} // namespace

#include "audio/PulseAudioOutput.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "LogCapture.h"
#include "ServiceGuard.h"
#include "SoundServer.h"
#include "Watchdog.h"
#include "audio/PulseContext.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;

bool serverAnswers(PulseContext& pulse)
{
    PulseContext::Lock lock(pulse);
    return pulse.connectedContext() != nullptr;
}

TEST(PulseAudioOutputTest, PlaysTheSourceToItsEndCountingWhatWasHeard)
{
    auto pulse = std::make_shared<PulseContext>(test::SoundServer::patience);
    VIRURO_REQUIRE_SERVICE(serverAnswers(*pulse), "no sound server answers");
    PulseAudioOutput output(pulse);
    EXPECT_FALSE(output.playedSamples());

    constexpr std::size_t total = 4'800; // 0.1 s
    std::atomic<std::size_t> given{0};
    const auto error = output.start(
        [&](std::span<float> out) {
            const std::size_t n = std::min(out.size(), total - given.load());
            for (std::size_t i = 0; i < n; ++i)
                out[i] = 0.1f * float(std::sin(0.13 * double(given + i)));
            given += n;
            return n;
        },
        48000);
    ASSERT_FALSE(error) << *error;

    std::int64_t mostHeard = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        if (auto heard = output.playedSamples())
            mostHeard = std::max(mostHeard, *heard);
        else if (mostHeard > 0)
            ended = true;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(ended);
    EXPECT_GT(mostHeard, 0);
    EXPECT_LE(mostHeard, std::int64_t(total));
    EXPECT_EQ(given.load(), total);

    // After stop() the source is left alone.
    ASSERT_FALSE(output.start([&](std::span<float> out) { given += out.size(); std::fill(out.begin(), out.end(), 0.0f); return out.size(); }, 44100));
    output.stop();
    const std::size_t afterStop = given.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(given.load(), afterStop);
    EXPECT_FALSE(output.playedSamples());
}

TEST(PulseAudioOutputTest, ASlowSourceNeverHoldsUpThePlayPosition)
{
    auto pulse = std::make_shared<PulseContext>(test::SoundServer::patience);
    VIRURO_REQUIRE_SERVICE(serverAnswers(*pulse), "no sound server answers");
    PulseAudioOutput output(pulse);

    // A source that stalls, as decoding a file on a busy disk may, after its first second.
    std::atomic<bool> stalled{true};
    std::atomic<std::size_t> given{0};
    ASSERT_FALSE(output.start(
        [&](std::span<float> out) {
            if (given >= 48000)
                while (stalled)
                    std::this_thread::sleep_for(5ms);
            std::fill(out.begin(), out.end(), 0.0f);
            given += out.size();
            return out.size();
        },
        48000));
    {
        // However the test ends, the source is let go: the output waits for it to stop.
        const auto letGo = qScopeGuard([&] { stalled = false; });
        ASSERT_TRUE(test::waitUntil([&] { return given >= 48000; }, test::patience));
        // Reading the play position never waits for the source: if it did, it would wait
        // until this lets the source go.
        test::Watchdog release(2 * test::patience, [&] { stalled = false; });
        // The play position stays readable while the source is stuck, and playing goes on
        // from what was read ahead.
        std::int64_t heard = 0;
        const auto until = std::chrono::steady_clock::now() + 500ms;
        while (std::chrono::steady_clock::now() < until)
            heard = output.playedSamples().value_or(heard);
        EXPECT_GT(heard, 0);
        EXPECT_FALSE(release.fired()) << "reading the play position waited for the source";
        stalled = false;
    }
    output.stop();
}

TEST(PulseAudioOutputTest, ASourceThatThrowsEndsThePlaybackWithALogLine)
{
    auto pulse = std::make_shared<PulseContext>(test::SoundServer::patience);
    VIRURO_REQUIRE_SERVICE(serverAnswers(*pulse), "no sound server answers");
    PulseAudioOutput output(pulse);
    test::LogCapture log("Viruro.Audio");

    std::atomic<std::size_t> given{0};
    ASSERT_FALSE(output.start(
        [&](std::span<float> out) {
            if (given >= 24000)
                throw std::runtime_error("damaged frame");
            std::fill(out.begin(), out.end(), 0.0f);
            given += out.size();
            return out.size();
        },
        48000));
    // What was read before the failure is heard, then the output reports no more.
    std::int64_t mostHeard = 0;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const auto heard = output.playedSamples();
            mostHeard = std::max(mostHeard, heard.value_or(0));
            return !heard && mostHeard > 0;
        },
        test::patience));
    EXPECT_EQ(log.count("Replay audio stopped: damaged frame"), 1);
    output.stop();
}

TEST(PulseAudioOutputTest, NoServerIsAnErrorToldToTheFailureHandler)
{
    const test::EnvironmentScope server("PULSE_SERVER", "unix:/nonexistent/viruro-test/native");
    PulseAudioOutput output(std::make_shared<PulseContext>());
    std::vector<std::string> failures;
    output.setFailureHandler([&](const std::string& error) { failures.push_back(error); });
    EXPECT_FALSE(output.start([](std::span<float>) { return std::size_t(0); }, 48000));
    ASSERT_TRUE(test::waitUntil([&] { return !failures.empty(); }, test::patience));
    EXPECT_EQ(failures, std::vector<std::string>{"No sound server answers"});
    EXPECT_FALSE(output.playedSamples());

    // A failure of a start that was stopped since is not told.
    failures.clear();
    EXPECT_FALSE(output.start([](std::span<float>) { return std::size_t(0); }, 48000));
    output.stop();
    test::runEventLoop(300ms);
    EXPECT_TRUE(failures.empty());
}

} // namespace
} // namespace viruro

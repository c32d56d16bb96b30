#include <sys/types.h>

#include <chrono>

#include <gtest/gtest.h>

#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "PrivateSoundServer.h"
#include "ServiceGuard.h"
#include "Watchdog.h"
#include "audio/AudioInput.h"
#include "audio/PulseAudioBackend.h"
#include "measurement/MeasurementPipeline.h"

using namespace std::chrono_literals;

namespace viruro {
namespace {

using Status = AudioInput::Status;
using test::waitUntil;

TEST(StalledServerTest, AServerThatStopsAnsweringMakesTheDeviceUnavailableUntilItAnswersAgain)
{
    test::PrivateSoundServer server;
    VIRURO_REQUIRE_SERVICE(server.isRunning(), server.failure().toStdString());
    const test::EnvironmentScope environment("PULSE_SERVER", server.address().toUtf8().constData());

    AudioInput input(std::make_unique<PulseAudioBackend>(1s),
        std::make_shared<MeasurementPipeline>(AppClock::shared()), 50ms);
    int intervals = 0;
    input.onInterval = [&](const MeasurementInterval&) { ++intervals; };
    input.start("private_sine", 0);
    // A loaded machine may miss the first deadline; the server's late answer then starts it.
    ASSERT_TRUE(waitUntil([&] { return input.status() == Status::running; }, viruro::test::patience));
    ASSERT_TRUE(waitUntil([&] { return intervals > 0; }, test::patience));

    server.pause();
    {
        // Without a deadline of its own the listing below would wait until this resumes it.
        test::Watchdog resume(2 * test::patience, [&] { server.resume(); });
        // The settings window lists the devices on the window's thread.
        input.refreshDevices();
        EXPECT_TRUE(input.devices().empty());
        EXPECT_TRUE(waitUntil([&] { return input.status() == Status::deviceUnavailable; }, test::patience));
        EXPECT_FALSE(input.activeDevice());
        EXPECT_FALSE(resume.fired()) << "the window waited for the stopped server";
    }

    // Answering again, the server is noticed without anyone asking.
    server.resume();
    ASSERT_TRUE(waitUntil([&] { return input.status() == Status::running; }, viruro::test::patience));
    EXPECT_EQ(input.activeDevice()->uid, "private_sine");
    intervals = 0;
    EXPECT_TRUE(waitUntil([&] { return intervals > 0; }, test::patience));
    input.stop();
}

} // namespace
} // namespace viruro

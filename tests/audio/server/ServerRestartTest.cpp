#include <chrono>

#include <gtest/gtest.h>

#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "PrivateSoundServer.h"
#include "ServiceGuard.h"
#include "audio/AudioInput.h"
#include "audio/PulseAudioBackend.h"
#include "measurement/MeasurementPipeline.h"

using namespace std::chrono_literals;

namespace viruro {
namespace {

using Status = AudioInput::Status;
using test::waitUntil;

// Capture of the private server's sine source, chosen by name as the settings keep it, with
// a server that is looked for every quarter of a second.
struct CapturedTone {
    explicit CapturedTone(const test::PrivateSoundServer& server)
        : environment("PULSE_SERVER", server.address().toUtf8().constData())
    {
        input.onInterval = [this](const MeasurementInterval&) { ++intervals; };
    }

    // Measuring the chosen source, with intervals arriving, within `timeout`.
    bool measures(std::chrono::milliseconds timeout)
    {
        intervals = 0;
        return waitUntil(
            [&] {
                return input.status() == Status::running && input.activeDevice()
                    && input.activeDevice()->uid == "private_sine" && intervals >= 3;
            },
            timeout);
    }

    test::EnvironmentScope environment;
    AudioInput input{std::make_unique<PulseAudioBackend>(2s, 250ms),
        std::make_shared<MeasurementPipeline>(AppClock::shared()), 50ms};
    int intervals = 0;
};

TEST(ServerRestartTest, CaptureComesBackOnTheChosenInputWhenTheServerIsKilledAndStartedAgain)
{
    test::PrivateSoundServer server;
    VIRURO_REQUIRE_SERVICE(server.isRunning(), server.failure().toStdString());
    CapturedTone tone(server);
    tone.input.start("private_sine", 0);
    ASSERT_TRUE(tone.measures(10s));
    EXPECT_TRUE(tone.input.serverAnswers());

    server.kill();
    ASSERT_TRUE(waitUntil(
        [&] { return tone.input.status() == Status::deviceUnavailable && !tone.input.serverAnswers(); }, viruro::test::patience));
    EXPECT_TRUE(tone.input.devices().empty());

    // Nobody asks for the server: the input finds it, and its source, by itself.
    ASSERT_TRUE(server.start()) << server.failure().toStdString();
    EXPECT_TRUE(tone.measures(10s)) << "status " << int(tone.input.status());
    EXPECT_TRUE(tone.input.serverAnswers());
    tone.input.stop();
}

TEST(ServerRestartTest, CaptureStartsOnTheChosenInputWhenTheServerStartsAfterTheProgram)
{
    VIRURO_REQUIRE_SERVICE(test::PrivateSoundServer::isInstalled(), "pulseaudio is not installed");
    test::PrivateSoundServer server(false);
    CapturedTone tone(server);
    tone.input.start("private_sine", 0);
    EXPECT_EQ(tone.input.status(), Status::deviceUnavailable);
    EXPECT_FALSE(tone.input.serverAnswers());

    ASSERT_TRUE(server.start()) << server.failure().toStdString();
    EXPECT_TRUE(tone.measures(10s)) << "status " << int(tone.input.status());
    EXPECT_TRUE(tone.input.serverAnswers());
    tone.input.stop();
}

} // namespace
} // namespace viruro

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "Watchdog.h"
#include "audio/AudioInput.h"
#include "audio/PulseAudioBackend.h"
#include "audio/PulseAudioOutput.h"
#include "audio/PulseContext.h"
#include "measurement/MeasurementPipeline.h"

using namespace std::chrono_literals;

namespace viruro {
namespace {

// A sound server's socket that takes every connection and never answers, as a hung server
// does. After a minute it closes, so code that waits without a deadline of its own is
// released and fails the test rather than hanging it. Nothing that keeps its deadlines comes
// near that, however busy the machine.
class UnansweringServer {
public:
    UnansweringServer()
    {
        const QByteArray path = QFile::encodeName(folder_.filePath("native"));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socket_ = listening;
        if (listening >= 0 && ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(listening, 16) == 0)
            address_ = "unix:" + path.toStdString();
    }
    ~UnansweringServer() { closeSocket(); }
    UnansweringServer(const UnansweringServer&) = delete;
    UnansweringServer& operator=(const UnansweringServer&) = delete;

    const std::string& address() const { return address_; }
    static constexpr std::chrono::seconds patience{60};
    // True once its patience ran out: something waited on the server without a deadline.
    bool gaveUp() const { return watchdog_.fired(); }

private:
    void closeSocket()
    {
        if (int socket = socket_.exchange(-1); socket >= 0)
            close(socket);
    }

    QTemporaryDir folder_;
    std::atomic<int> socket_ = -1;
    std::string address_;
    test::Watchdog watchdog_{patience, [this] { closeSocket(); }};
};

class UnansweringServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(server.address().empty()) << "no socket for the fake server"; }

    UnansweringServer server;
    test::EnvironmentScope environment{"PULSE_SERVER", server.address().c_str()};
};

TEST_F(UnansweringServerTest, RequestsGiveUpAtTheirDeadlineAndLaterOnesDoNotWaitAgain)
{
    // Long enough that waiting for each request in turn would outlast the server's patience.
    constexpr auto deadline = 4s;
    static_assert(21 * deadline > UnansweringServer::patience);
    PulseAudioBackend backend(deadline);
    EXPECT_TRUE(backend.inputDevices().empty());
    EXPECT_FALSE(backend.defaultInputDeviceID());
    // Each of these alone could wait out the deadline; all of them together wait less than the
    // server's patience only because a server that did not answer is not waited for again.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(backend.inputDevices().empty());
        EXPECT_FALSE(backend.setNominalSampleRate(48000, 0));
    }
    EXPECT_FALSE(server.gaveUp()) << "a request waited for the server beyond its deadline";
}

TEST_F(UnansweringServerTest, CaptureFindsTheDeviceUnavailable)
{
    AudioInput input(std::make_unique<PulseAudioBackend>(300ms),
        std::make_shared<MeasurementPipeline>(AppClock::shared()), 50ms);
    input.start("", 0);
    EXPECT_EQ(input.status(), AudioInput::Status::deviceUnavailable);
    input.start("vmic", 0);
    EXPECT_EQ(input.status(), AudioInput::Status::deviceUnavailable);
    EXPECT_FALSE(server.gaveUp()) << "starting capture waited for the server beyond its deadline";
}

TEST_F(UnansweringServerTest, PlaybackStartsWithoutWaitingAndTellsLaterThatNoServerAnswers)
{
    // Far longer than starting takes on a busy machine, so a start that waited for the server
    // shows.
    constexpr std::chrono::milliseconds deadline = test::patience;
    PulseAudioOutput output(std::make_shared<PulseContext>(deadline));
    std::vector<std::string> failures;
    output.setFailureHandler([&](const std::string& error) { failures.push_back(error); });
    QElapsedTimer pressed;
    pressed.start();
    EXPECT_FALSE(output.start(
        [](std::span<float> out) {
            std::fill(out.begin(), out.end(), 0.0f);
            return out.size();
        },
        48000));
    EXPECT_LT(pressed.elapsed(), deadline.count()) << "the window waited for the server to answer";

    ASSERT_TRUE(test::waitUntil([&] { return !failures.empty(); }, deadline + test::patience));
    EXPECT_EQ(failures, std::vector<std::string>{"No sound server answers"});
    EXPECT_FALSE(output.playedSamples());
    output.stop();
    EXPECT_FALSE(server.gaveUp()) << "playback waited for the server beyond its deadline";
}

} // namespace
} // namespace viruro

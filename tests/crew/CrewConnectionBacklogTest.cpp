#include <gtest/gtest.h>

#include <chrono>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "crew/CrewConnection.h"
#include "EventLoopWait.h"
#include "LogCapture.h"

using namespace viruro;
using namespace std::chrono_literals;

// A peer that accepts nothing and reads nothing: the kernel completes its handshakes and
// then lets the buffers fill. Its receive buffer is kept small: left to grow, it took tens of
// megabytes, and on a loaded machine framing that much outlasted the ten seconds after which
// a connection whose data goes unacknowledged fails, so the limit was never reached.
TEST(CrewConnectionBacklog, APeerThatStopsReadingIsDroppedBeforeTheUnsentBytesPassTheLimit)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    const int smallBuffer = 16 * 1024;
    ASSERT_EQ(::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof smallBuffer), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);

    test::LogCapture log("Viruro.Crew");
    CrewConnection connection(QStringLiteral("127.0.0.1"), ntohs(address.sin_port));
    int closed = 0;
    bool ready = false;
    connection.onReady = [&] { ready = true; };
    connection.onClose = [&] { ++closed; };
    connection.start();
    ASSERT_TRUE(test::waitUntil([&] { return ready; }, test::patience));

    const CrewMessage big{CrewMessage::Roster{{std::string(3 * 1024 * 1024, 'x')}}};
    for (int sent = 0; sent < 40 && closed == 0; ++sent) {
        connection.send(big);
        test::runEventLoop(20ms);
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(log.count("bytes unread"), 1);
    ::close(listener);
}

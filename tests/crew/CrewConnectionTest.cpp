/*
 * Tests CrewConnection over loopback TCP against a QTcpServer whose accepted socket is either read
 * and written raw or wrapped in a second CrewConnection. Events records each connection's
 * callbacks and whether any message came before ready. Raw writes use header() and framed() to
 * build exact byte streams, including empty, unreadable, maximal and oversized frames. The tests
 * cover sends queued before ready, the tuned socket options, the frame length limit, a peer
 * closing inside a frame, repeated close, messages dropped on send, deleting the connection from
 * its own callback and a refused connect.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "crew/CrewConnection.h"
#include "crew/CrewFraming.h"
#include "EventLoopWait.h"
#include "LogCapture.h"

using namespace viruro;
using namespace std::chrono_literals;
using test::waitUntil;

namespace {

const CrewMessage kHello{CrewMessage::Hello{"FOH", CrewRole::primary}};
const CrewMessage kRoster{CrewMessage::Roster{{"FOH", "Monitors"}}};

QByteArray framed(const CrewMessage& message)
{
    std::string bytes = CrewFraming::frame(message);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray header(std::uint32_t length)
{
    // A four-byte big-endian length, e.g. 258 gives 00 00 01 02.
    const char bytes[] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    return QByteArray(bytes, 4);
}

// A roster message whose JSON is exactly `length` bytes.
CrewMessage rosterOfLength(std::size_t length)
{
    // Overhead is the JSON of a roster with one empty name; padding that name with x makes the
    // whole encoding exactly length bytes, so length must be at least this overhead.
    const std::size_t overhead = std::string_view(R"({"roster":{"_0":[""]}})").size();
    return {CrewMessage::Roster{{std::string(length - overhead, 'x')}}};
}

int tcpOption(qintptr descriptor, int level, int name)
{
    // If getsockopt fails, -1 stays, which matches none of the expected option values.
    int value = -1;
    socklen_t size = sizeof value;
    ::getsockopt(static_cast<int>(descriptor), level, name, &value, &size);
    return value;
}

// What a connection reported to its owner.
struct Events {
    int ready = 0;
    int closed = 0;
    std::vector<CrewMessage> messages;
    bool messageBeforeReady = false;

    void watch(CrewConnection& connection)
    {
        connection.onReady = [this] { ++ready; };
        connection.onMessage = [this](CrewMessage message) {
            // Stays true once any message has come before the first ready.
            messageBeforeReady = messageBeforeReady || ready == 0;
            messages.push_back(std::move(message));
        };
        connection.onClose = [this] { ++closed; };
    }
};

// A listener on loopback; the far end of each test is a plain socket it accepted, so the
// test writes and reads raw bytes, or a crew connection around it.
class CrewConnectionTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, read back later through serverPort().
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }

    // A started connection to the listener, and the socket the listener accepted for it.
    std::unique_ptr<CrewConnection> connect(Events& events)
    {
        auto connection = std::make_unique<CrewConnection>("127.0.0.1", server.serverPort());
        events.watch(*connection);
        connection->start();
        // Waits for both the pending connection and ready, so peer is the accepted socket of this
        // connection.
        EXPECT_TRUE(waitUntil([&] { return server.hasPendingConnections() && events.ready == 1; }, test::patience));
        peer.reset(server.nextPendingConnection());
        return connection;
    }

    // The first `size` bytes the peer receives.
    QByteArray peerReceived(qsizetype size)
    {
        EXPECT_TRUE(waitUntil([&] { return peer->bytesAvailable() >= size; }, test::patience));
        return peer->read(size);
    }

    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
};

} // namespace

TEST_F(CrewConnectionTest, TwoStationsExchangeMessagesInOrderOnATunedSocket)
{
    const CrewMessage early{CrewMessage::Acknowledge{Uuid::random(), "Monitors"}};
    const CrewMessage secondaryHello{CrewMessage::Hello{"Monitors", CrewRole::secondary}};
    Events secondaryEvents;
    auto secondary = std::make_unique<CrewConnection>("127.0.0.1", server.serverPort());
    secondaryEvents.watch(*secondary);
    // The hello goes out from onReady, after the acknowledge queued before start(), so the primary
    // sees early, then hello.
    secondary->onReady = [&] {
        ++secondaryEvents.ready;
        secondary->send(secondaryHello);
    };
    // What is sent before the connection is started or ready goes first, once it is.
    secondary->send(early);
    secondary->start();
    ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }, test::patience));

    QTcpSocket* accepted = server.nextPendingConnection();
    Events primaryEvents;
    CrewConnection primary{std::unique_ptr<QTcpSocket>(accepted)};
    primaryEvents.watch(primary);
    primary.onReady = [&] {
        ++primaryEvents.ready;
        primary.send(kHello);
    };
    // Queued before start(), the roster leads the primary's own hello from its onReady.
    primary.send(kRoster);
    primary.start();
    // Ready comes from the event loop, never from inside start().
    EXPECT_EQ(primaryEvents.ready, 0);

    ASSERT_TRUE(waitUntil([&] { return secondaryEvents.messages.size() == 2 && primaryEvents.messages.size() == 2; }, test::patience));
    EXPECT_EQ(secondaryEvents.messages, (std::vector{kRoster, kHello}));
    EXPECT_EQ(primaryEvents.messages, (std::vector{early, secondaryHello}));
    EXPECT_EQ(primaryEvents.ready, 1);
    EXPECT_EQ(secondaryEvents.ready, 1);
    EXPECT_FALSE(primaryEvents.messageBeforeReady || secondaryEvents.messageBeforeReady);

    qintptr descriptor = accepted->socketDescriptor();
    // Expected options: no delay, keepalive probes after 5 s idle, every 2 s, three of them, and
    // unacknowledged data failing after 10000 ms.
    EXPECT_EQ(tcpOption(descriptor, IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(tcpOption(descriptor, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(tcpOption(descriptor, IPPROTO_TCP, TCP_KEEPIDLE), 5);
    EXPECT_EQ(tcpOption(descriptor, IPPROTO_TCP, TCP_KEEPINTVL), 2);
    EXPECT_EQ(tcpOption(descriptor, IPPROTO_TCP, TCP_KEEPCNT), 3);
    EXPECT_EQ(tcpOption(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT), 10000);

    // Closing one side closes the other.
    primary.close();
    ASSERT_TRUE(waitUntil([&] { return secondaryEvents.closed == 1; }, test::patience));
    EXPECT_TRUE(secondary->isClosed());
    EXPECT_EQ(primaryEvents.closed, 1);
}

TEST_F(CrewConnectionTest, SkipsEmptyAndUnreadableFramesAndTakesTheLargestAllowed)
{
    test::LogCapture log("Viruro.Crew");
    Events events;
    auto connection = connect(events);
    CrewMessage largest = rosterOfLength(CrewFraming::maximumLength);

    // An empty frame is skipped without a log line, while the two-byte "{}" frame is logged once
    // as unreadable and skipped too.
    peer->write(header(0));
    peer->write(header(2) + "{}");
    peer->write(framed(kHello));
    peer->write(header(0));
    peer->write(framed(largest));
    peer->write(framed(kRoster));
    // Framing and reading the largest frame can take long on a loaded machine, hence the longer
    // wait.
    ASSERT_TRUE(waitUntil([&] { return events.messages.size() == 3; }, 20s));
    EXPECT_EQ(events.messages[0], kHello);
    EXPECT_EQ(events.messages[1], largest);
    EXPECT_EQ(events.messages[2], kRoster);
    EXPECT_EQ(log.count("Ignored an unreadable crew message"), 1);
    EXPECT_EQ(events.closed, 0);

    // One byte more than the largest frame is a protocol violation.
    peer->write(header(CrewFraming::maximumLength + 1));
    peer->write(framed(kHello));
    ASSERT_TRUE(waitUntil([&] { return events.closed == 1; }, test::patience));
    EXPECT_EQ(events.messages.size(), 3u);
    EXPECT_TRUE(connection->isClosed());
}

TEST_F(CrewConnectionTest, APeerLeavingInsideAFrameClosesOnceAfterTheWholeFrames)
{
    Events events;
    auto connection = connect(events);
    // The second frame announces 100 bytes but only nine follow before the peer leaves.
    peer->write(framed(kHello) + header(100) + "{\"roster\"");
    peer->flush();
    peer->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return events.closed == 1; }, test::patience));
    // The extra wait lets a second close, if any, show up.
    test::runEventLoop(50ms);
    EXPECT_EQ(events.closed, 1);
    EXPECT_EQ(events.messages, std::vector{kHello});
}

TEST_F(CrewConnectionTest, ClosesOnceAndSendsNothingAfterwards)
{
    Events events;
    auto connection = connect(events);
    connection->send(kHello);
    EXPECT_EQ(peerReceived(framed(kHello).size()), framed(kHello));

    connection->close();
    // A second close and a send after close do nothing: one close event, and no bytes reach the
    // peer.
    connection->close();
    connection->send(kRoster);
    EXPECT_EQ(events.closed, 1);
    ASSERT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, test::patience));
    EXPECT_TRUE(peer->readAll().isEmpty());
    test::runEventLoop(50ms);
    EXPECT_EQ(events.closed, 1);
}

TEST_F(CrewConnectionTest, DropsMessagesItCannotSendAndGoesOn)
{
    test::LogCapture log("Viruro.Crew");
    Events events;
    auto connection = connect(events);

    // A chat dated NaN is dropped without a log line, while the oversized roster below is dropped
    // with one.
    ChatMessage undated = ChatMessage::make("FOH", "hello", Date{});
    undated.date = Date(Seconds(NAN));
    connection->send({CrewMessage::Chat{undated}});
    EXPECT_TRUE(log.messages().isEmpty());
    connection->send(rosterOfLength(CrewFraming::maximumLength + 1));
    EXPECT_EQ(log.count("more than a station reads"), 1);
    connection->send(kHello);

    // Had either been sent, it would have arrived first.
    EXPECT_EQ(peerReceived(framed(kHello).size()), framed(kHello));
    EXPECT_FALSE(connection->isClosed());
}

TEST_F(CrewConnectionTest, OwnerMayDestroyTheConnectionFromAMessage)
{
    Events events;
    auto connection = connect(events);
    connection->onMessage = [&](CrewMessage message) {
        events.messages.push_back(std::move(message));
        // Resetting from inside onMessage must stop delivery of the frame that came in the same
        // read and must not call onClose.
        connection.reset();
    };
    // Both frames arrive in one read; the second is never delivered.
    peer->write(framed(kHello) + framed(kRoster));
    ASSERT_TRUE(waitUntil([&] { return connection == nullptr; }, test::patience));
    test::runEventLoop(50ms);
    EXPECT_EQ(events.messages, std::vector{kHello});
    EXPECT_EQ(events.closed, 0);
}

TEST_F(CrewConnectionTest, ARefusedConnectionFailsAndCloses)
{
    quint16 port = server.serverPort();
    // With the listener closed, connecting to its old port is refused and the connection closes
    // without ever being ready.
    server.close();
    test::LogCapture log("Viruro.Crew");
    Events events;
    CrewConnection connection("127.0.0.1", port);
    events.watch(connection);
    connection.start();
    ASSERT_TRUE(waitUntil([&] { return events.closed == 1; }, test::patience));
    EXPECT_EQ(events.ready, 0);
    EXPECT_EQ(log.count("Crew connection failed: Connection refused"), 1);
}

/*
 * Drives QLabClient against FakeQLab, a local TCP server from QLabClientFixture, to check its
 * connection state machine. It covers the order of handshake requests, workspace choice, passcode
 * and no-workspace retries on the heartbeat, silence and connect timeouts, and retries after
 * failures. It also checks how configure, reconnect and simulate change the link. Other tests push
 * raw, oversized, malformed and random bytes and require the client to stay connected with its
 * cues intact. The fixture's states and published vectors collect the client's state changes and
 * published cue lists. Timings come from fastTiming, some shortened further per test.
 */
#include <algorithm>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpSocket>
#include <QTimer>

#include "QLabClientFixture.h"
#include "qlab/SLIP.h"

namespace viruro::test {
namespace {

using State = QLabClient::State;

// Counts one state in the recorded history. For example, three connecting entries mean two retries
// followed the first attempt.
std::size_t countOf(const std::vector<State>& states, State state)
{
    return static_cast<std::size_t>(std::count(states.begin(), states.end(), state));
}

// Wraps a message's encoding in a SLIP frame for sendRaw. encoded() is dereferenced without a
// check, so this is only for messages that encode.
QByteArray frameOf(const OSCMessage& message)
{
    Bytes frame = SLIP::encode(*message.encoded());
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

// Each state has a fixed name, also its JSON form, and a display title. stateFromJson accepts only
// the exact names, so a title or a number throws JsonDecodingError.
TEST(QLabClientState, NamesTitlesAndJsonForm)
{
    struct Row {
        State state;
        const char* name;
        const char* title;
    };
    for (const Row& row : {Row{State::off, "off", "Off"}, Row{State::connecting, "connecting", "Connecting\u2026"},
             Row{State::connected, "connected", "Connected"},
             Row{State::noWorkspace, "noWorkspace", "No Workspace Open"},
             Row{State::passcodeRequired, "passcodeRequired", "Passcode Required"},
             Row{State::disconnected, "disconnected", "Not Connected"}}) {
        EXPECT_EQ(QLabClient::title(row.state), QString::fromUtf8(row.title));
        EXPECT_EQ(QLabClient::toJson(row.state), Json(row.name));
        EXPECT_EQ(QLabClient::stateFromJson(Json(row.name)), row.state);
    }
    EXPECT_THROW(QLabClient::stateFromJson(Json("Connected")), JsonDecodingError);
    EXPECT_THROW(QLabClient::stateFromJson(Json(2)), JsonDecodingError);
}

// A new client is disconnected and reconnect does nothing before configure. configure(false) turns
// it off, and reconnect while off still starts nothing after 50 ms.
TEST_F(QLabClientFixture, StartsDisconnectedAndDisabled)
{
    makeClient();
    EXPECT_EQ(client->state(), State::disconnected);
    EXPECT_FALSE(client->workspaceName());
    client->reconnect();
    client->configure(false, {}, 53000, {}, {});
    EXPECT_EQ(client->state(), State::off);
    client->reconnect();
    QTest::qWait(50);
    EXPECT_EQ(client->state(), State::off);
}

// Once connected, the fake must have received six requests in this order: the workspace list,
// connect to W1, /updates with 1, the two listen requests, and the running-cues query.
TEST_F(QLabClientFixture, ConnectsAndSubscribesInOrder)
{
    makeClient();
    enable();
    ASSERT_TRUE(waitForState(State::connected));
    ASSERT_TRUE(fake.waitForMessages(6));
    EXPECT_EQ(states, (std::vector{State::connecting, State::connected}));
    EXPECT_EQ(client->workspaceName(), QStringLiteral("Show"));
    EXPECT_EQ(fake.receivedAddresses(),
        (std::vector<std::string>{"/workspaces", "/workspace/W1/connect", "/updates", "/workspace/W1/listen/cue/start",
            "/workspace/W1/listen/cue/stop", "/workspace/W1/runningOrPausedCues/shallow"}));
    EXPECT_TRUE(fake.received()[1].arguments.empty()) << "no passcode, no argument";
    EXPECT_EQ(fake.received()[2].arguments, std::vector{OSCArgument::int32(1)});
}

TEST_F(QLabClientFixture, ChoosesThePreferredWorkspaceElseTheFirst)
{
    struct Row {
        const char* preferred;
        const char* chosen;
    };
    // "act 2" picks W2, named "Act 2 Rehearsal", so matching ignores case and need not cover the
    // whole name. "Act 3" matches nothing and an empty name sets no preference; both fall back to
    // W1.
    for (const Row& row : {Row{"act 2", "W2"}, Row{"Act 3", "W1"}, Row{"", "W1"}}) {
        FakeQLab qlab;
        ASSERT_TRUE(qlab.listen());
        qlab.workspaces = {{"W1", "Act 1"}, {"W2", "Act 2 Rehearsal"}};
        // Each row gets its own fake and client, so accepted connections and received messages
        // never mix between rows.
        QLabClient client(clock, fastTiming());
        client.configure(true, QStringLiteral("127.0.0.1"), qlab.port(), {}, QString::fromUtf8(row.preferred));
        ASSERT_TRUE(FakeQLab::waitFor([&] { return client.state() == State::connected; })) << row.preferred;
        EXPECT_EQ(qlab.receivedAddresses().at(1), "/workspace/" + std::string(row.chosen) + "/connect");
    }
}

TEST_F(QLabClientFixture, ConnectAnswersGiveTheirStates)
{
    struct Row {
        FakeQLab::ConnectAnswer answer;
        State state;
    };
    // badpass and denied both end in passcodeRequired, and any other answer ends in noWorkspace.
    // The workspace list arrived before connect, so its name is known in every row.
    for (const Row& row : {Row{FakeQLab::ConnectAnswer::ok, State::connected},
             Row{FakeQLab::ConnectAnswer::badpass, State::passcodeRequired},
             Row{FakeQLab::ConnectAnswer::denied, State::passcodeRequired},
             Row{FakeQLab::ConnectAnswer::other, State::noWorkspace}}) {
        FakeQLab qlab;
        ASSERT_TRUE(qlab.listen());
        qlab.connectAnswer = row.answer;
        QLabClient client(clock, fastTiming());
        client.configure(true, QStringLiteral("127.0.0.1"), qlab.port(), {}, {});
        EXPECT_TRUE(FakeQLab::waitFor([&] { return client.state() == row.state; }))
            << QLabClient::title(row.state).toStdString();
        EXPECT_EQ(client.workspaceName(), QStringLiteral("Show"));
    }
}

// With a 20 ms heartbeat, the client resends connect with the same passcode on one TCP link. It
// opens only that one connection, and once the fake answers ok, a later retry connects.
TEST_F(QLabClientFixture, WrongPasscodeIsRetriedWithTheSamePasscodeAtEachHeartbeat)
{
    fake.connectAnswer = FakeQLab::ConnectAnswer::badpass;
    auto timing = fastTiming();
    timing.heartbeatInterval = 20ms;
    makeClient(timing);
    enable(QStringLiteral("s3cret"));
    ASSERT_TRUE(waitForState(State::passcodeRequired));
    ASSERT_TRUE(fake.waitForAddress("/workspace/W1/connect", 3));
    for (const OSCMessage& message : fake.received()) {
        if (message.address == "/workspace/W1/connect") {
            EXPECT_EQ(message.arguments, std::vector{OSCArgument::string("s3cret")});
        }
    }
    EXPECT_EQ(fake.acceptedConnections(), 1);

    fake.connectAnswer = FakeQLab::ConnectAnswer::ok;
    EXPECT_TRUE(waitForState(State::connected));
}

// An empty workspace list leaves the client in noWorkspace, and each heartbeat asks for
// /workspaces again. When a workspace appears, it connects over the same TCP link.
TEST_F(QLabClientFixture, NoWorkspaceUntilQLabOpensOne)
{
    fake.workspaces.clear();
    auto timing = fastTiming();
    timing.heartbeatInterval = 20ms;
    makeClient(timing);
    enable();
    ASSERT_TRUE(waitForState(State::noWorkspace));
    EXPECT_FALSE(client->workspaceName());
    ASSERT_TRUE(fake.waitForAddress("/workspaces", 2)) << "the heartbeat asks for the list again";

    fake.workspaces = {{"W9", "Late Show"}};
    ASSERT_TRUE(waitForState(State::connected));
    EXPECT_EQ(client->workspaceName(), QStringLiteral("Late Show"));
    EXPECT_EQ(fake.acceptedConnections(), 1);
}

// Thumps every 40 ms keep the link up past the 1000 ms silence limit: 30 thumps span about 1.2 s.
// When the fake stops answering, silence drops the link and a disconnect goes out on the
// still-open socket. A second connection is made once answers resume.
TEST_F(QLabClientFixture, HeartbeatKeepsALiveLinkAndSilenceDropsIt)
{
    auto timing = fastTiming();
    timing.heartbeatInterval = 40ms;
    timing.silenceLimit = 1000ms;
    connectClient(timing);

    ASSERT_TRUE(fake.waitForAddress("/workspace/W1/thump", 30)) << "thumps for longer than the silence limit";
    EXPECT_EQ(client->state(), State::connected);
    EXPECT_EQ(countOf(states, State::disconnected), 0U);

    fake.answers = false;
    ASSERT_TRUE(waitForState(State::disconnected));
    EXPECT_TRUE(fake.waitForAddress("/workspace/W1/disconnect")) << "the still open link is told goodbye";

    fake.answers = true;
    ASSERT_TRUE(waitForState(State::connected));
    EXPECT_EQ(fake.acceptedConnections(), 2);
}

// Junk frames every 10 ms must not reset the silence timer, so the 150 ms limit still expires with
// answers turned off.
TEST_F(QLabClientFixture, UndecodablePacketsAreNoSignOfLife)
{
    auto timing = fastTiming();
    timing.heartbeatInterval = 20ms;
    timing.silenceLimit = 150ms;
    connectClient(timing);
    fake.answers = false;

    QTimer noise;
    QObject::connect(&noise, &QTimer::timeout, &fake, [&] {
        // Neither is an OSC message: no leading "/", no terminated address.
        fake.sendRaw(QByteArray::fromHex("c06e6f74c0c02f61c0"));
    });
    noise.start(10);
    EXPECT_TRUE(waitForState(State::disconnected));
}

// Each port starts from off, so the second configure is a real change. Port 0 and negative ports
// give a single disconnected state and no retry within 240 ms.
TEST_F(QLabClientFixture, RefusedPortsAreNotRetried)
{
    makeClient();
    for (qint64 port : {qint64(0), qint64(-5)}) {
        client->configure(false, {}, port, {}, {});
        states.clear();
        client->configure(true, QStringLiteral("127.0.0.1"), port, {}, {});
        QTest::qWait(8 * 30);
        EXPECT_EQ(states, std::vector{State::disconnected}) << port;
    }
}

// A port above 65535 is connected as 65535 rather than refused.
TEST_F(QLabClientFixture, PortAboveTheRangeIsTheHighestPort)
{
    FakeQLab qlab;
    if (!qlab.listen(65535))
        GTEST_SKIP() << "port 65535 is taken on this machine";
    makeClient();
    client->configure(true, QStringLiteral("127.0.0.1"), 70000, {}, {});
    EXPECT_TRUE(waitForState(State::connected));
}

// With nothing listening, the client alternates between connecting and disconnected. Once the fake
// listens again on the same port, a retry connects.
TEST_F(QLabClientFixture, RetriesWhileQLabIsNotRunning)
{
    quint16 port = fake.port();
    fake.stopListening();
    makeClient();
    client->configure(true, QStringLiteral("127.0.0.1"), port, {}, {});
    ASSERT_TRUE(FakeQLab::waitFor([&] { return countOf(states, State::connecting) >= 3; }));
    EXPECT_GE(countOf(states, State::disconnected), 2U);

    if (!fake.listen(port))
        GTEST_SKIP() << "the port was taken meanwhile";
    EXPECT_TRUE(waitForState(State::connected));
}

// The client's handshake gets no reply here, so each attempt must be ended by the 150 ms connect
// timeout and followed by another attempt.
TEST_F(QLabClientFixture, HostThatNeverAnswersTimesOutAndIsRetried)
{
    // A listener whose accept queue is full drops further handshakes unanswered.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Backlog 0 and no accept call: the two filler sockets below take up the queue.
    ASSERT_EQ(::listen(listener, 0), 0);
    // Reads back the port assigned to the zero port that was bound above.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    quint16 port = ntohs(address.sin_port);
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 2; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    // Gives the filler handshakes time to settle before the client tries.
    QTest::qWait(100);

    auto timing = fastTiming();
    timing.connectTimeout = 150ms;
    makeClient(timing);
    client->configure(true, QStringLiteral("127.0.0.1"), port, {}, {});
    EXPECT_TRUE(FakeQLab::waitFor([&] { return countOf(states, State::connecting) >= 2; }));
    EXPECT_EQ(countOf(states, State::connected), 0U);
    EXPECT_GE(countOf(states, State::disconnected), 1U);
    // The client is destroyed before the listener is closed, so its attempts end first.
    client.reset();
    ::close(listener);
}

// Three configures in a row, two of them with unresolvable .invalid hosts, yield one connecting
// state, so only the last settings are tried. Its host is trimmed of whitespace, so configuring
// the bare address afterwards counts as unchanged and keeps the one connection.
TEST_F(QLabClientFixture, BurstOfSettingsChangesMakesOneConnection)
{
    makeClient();
    client->configure(true, QStringLiteral("qlab-a.invalid"), fake.port(), {}, {});
    client->configure(true, QStringLiteral("qlab-b.invalid"), fake.port(), {}, {});
    client->configure(true, QStringLiteral(" \t127.0.0.1\t "), fake.port(), {}, {});
    ASSERT_TRUE(waitForState(State::connected));
    EXPECT_EQ(countOf(states, State::connecting), 1U);

    client->configure(true, QStringLiteral("127.0.0.1"), fake.port(), {}, {});
    QTest::qWait(60);
    EXPECT_EQ(fake.acceptedConnections(), 1) << "unchanged settings leave the link alone";
    EXPECT_EQ(client->state(), State::connected);
}

// A host of only whitespace connects to the fake on this machine.
TEST_F(QLabClientFixture, BlankHostMeansThisMachine)
{
    makeClient();
    client->configure(true, QStringLiteral(" \t "), fake.port(), {}, {});
    EXPECT_TRUE(waitForState(State::connected));
}

// Turning off clears the workspace and cues and publishes one empty list. It sends disconnect and
// closes the socket, and a later reconnect opens no new connection.
TEST_F(QLabClientFixture, DisablingSaysGoodbyeAndEmptiesTheCues)
{
    fake.runningCues = Json::array({qlabCue("A", "1")});
    connectClient();
    ASSERT_EQ(published.size(), 1U);

    client->configure(false, QStringLiteral("127.0.0.1"), fake.port(), {}, {});
    EXPECT_EQ(client->state(), State::off);
    EXPECT_FALSE(client->workspaceName());
    EXPECT_TRUE(client->runningCues().empty());
    ASSERT_EQ(published.size(), 2U);
    EXPECT_TRUE(published.back().empty());
    EXPECT_TRUE(fake.waitForAddress("/workspace/W1/disconnect"));
    EXPECT_TRUE(FakeQLab::waitFor([&] { return !fake.hasClient(); }));

    client->reconnect();
    QTest::qWait(60);
    EXPECT_EQ(fake.acceptedConnections(), 1);
    EXPECT_EQ(client->state(), State::off);
}

// simulate puts a given state, name and cue list in place of the live link. The Timecode cue is
// kept out of runningCues and offered as timecodeCue instead. A second simulate publishes the new
// list with no empty list between. The real link only receives one disconnect, and reconnect while
// simulated opens nothing.
TEST_F(QLabClientFixture, SimulateReplacesTheLinkWithTheGivenValues)
{
    fake.runningCues = Json::array({qlabCue("A", "1")});
    connectClient();
    // Lets the handshake traffic finish before the counters are cleared.
    ASSERT_TRUE(fake.waitForQuiet());
    published.clear();
    fake.clearReceived();

    QLabCue scripted{.id = "S1", .number = "1", .name = "Preshow", .type = "Audio", .startedAt = clock.now()};
    QLabCue other{.id = "S2", .number = "2", .name = "Walk-in", .type = "Audio", .startedAt = clock.now()};
    QLabCue timecode{.id = "TC", .number = "", .name = "LTC", .type = "Timecode", .startedAt = clock.now()};
    client->simulate(State::connected, QStringLiteral("Demo Show"), {scripted, timecode});
    EXPECT_EQ(client->state(), State::connected);
    EXPECT_EQ(client->workspaceName(), QStringLiteral("Demo Show"));
    EXPECT_EQ(client->runningCues(), QLabCues{scripted});
    EXPECT_EQ(client->timecodeCue(), timecode);

    client->simulate(State::connected, QStringLiteral("Demo Show"), {scripted, other});
    EXPECT_EQ(published, (std::vector<QLabCues>{{scripted}, {scripted, other}})) << "no empty list in between";
    EXPECT_FALSE(client->timecodeCue());

    client->reconnect();
    QTest::qWait(100);
    EXPECT_EQ(fake.receivedAddresses(), std::vector<std::string>{"/workspace/W1/disconnect"});
    EXPECT_EQ(fake.acceptedConnections(), 1);
    EXPECT_EQ(client->state(), State::connected);
}

// A disconnect notice for another workspace is ignored. The cue update after it is a sync point:
// once its refresh request arrives, the earlier notice has been handled. A notice for W1 drops the
// link, and the client reconnects.
TEST_F(QLabClientFixture, DisconnectNoticeForTheOpenWorkspaceDropsTheLink)
{
    connectClient();
    fake.notify("/update/workspace/OTHER/disconnect");
    fake.notify("/update/workspace/W1/cue_id/X"); // a sync point: answered by a refresh request
    ASSERT_TRUE(fake.waitForAddress("/workspace/W1/runningOrPausedCues/shallow", 2));
    EXPECT_EQ(client->state(), State::connected);

    fake.notify("/update/workspace/W1/disconnect");
    ASSERT_TRUE(waitForState(State::disconnected));
    ASSERT_TRUE(waitForState(State::connected)) << "reconnects after the delay";
    EXPECT_EQ(fake.acceptedConnections(), 2);
}

// The stop of A and the socket close arrive together. The client must handle the data first,
// publishing [B] before the final empty list.
TEST_F(QLabClientFixture, DataArrivingWithTheEndOfTheStreamIsHandledFirst)
{
    fake.runningCues = Json::array({qlabCue("A", "1"), qlabCue("B", "2")});
    connectClient();
    fake.stopCue("A");
    fake.closeClient();
    ASSERT_TRUE(waitForState(State::disconnected));
    ASSERT_GE(published.size(), 3U);
    EXPECT_EQ(cueIDs(published[published.size() - 2]), std::vector<std::string>{"B"});
    EXPECT_TRUE(published.back().empty());
}

// The fake writes in 3-byte pieces, so every frame arrives split and must be reassembled.
TEST_F(QLabClientFixture, FramesSplitAcrossWritesAreReassembled)
{
    fake.writeChunkSize = 3;
    fake.runningCues = Json::array({qlabCue("A", "1"), qlabCue("B", "2")});
    connectClient();

    EXPECT_EQ(cueIDs(client->runningCues()), (std::vector<std::string>{"A", "B"}));
}

// An unterminated frame of 4 MiB + 1 bytes is followed by a lone 0xC0. The client must stay
// connected and still handle the notice sent after them. The long wait allows for moving that much
// data.
TEST_F(QLabClientFixture, OversizedPartialFrameIsDiscarded)
{
    connectClient();
    QByteArray huge(4 * 1024 * 1024 + 1, 'x');
    huge.prepend(char(0xC0));
    fake.sendRaw(huge);
    fake.sendRaw(QByteArray(1, char(0xC0)));
    fake.notify("/update/workspace/W1");
    EXPECT_TRUE(fake.waitForAddress("/workspace/W1/runningOrPausedCues/shallow", 2, 60000));
    EXPECT_EQ(client->state(), State::connected);
}

// Replies with data of the wrong shape must change neither cues, workspace name nor state, and
// must publish nothing. These are an object, a string, a null or a number array for both lists, a
// values reply that is not an object, one for an unknown cue, and one with error status.
TEST_F(QLabClientFixture, RepliesOfAnUnexpectedShapeChangeNothing)
{
    fake.runningCues = Json::array({qlabCue("A", "1")});
    connectClient();
    const QLabCues before = client->runningCues();

    for (Json data : {Json::object({{"uniqueID", "B"}}), Json("A"), Json(nullptr), Json::array({1, 2})}) {
        fake.reply("/workspace/W1/runningOrPausedCues/shallow", Json{{"status", "ok"}, {"data", data}});
        fake.reply("/workspaces", Json{{"status", "ok"}, {"data", data}});
    }
    fake.reply("/workspace/W1/cue_id/A/valuesForKeys", Json{{"status", "ok"}, {"data", Json::array({"x"})}});
    fake.reply("/workspace/W1/cue_id/Z/valuesForKeys", Json{{"status", "ok"}, {"data", {{"name", "Stray"}}}});
    fake.reply("/workspace/W1/cue_id/A/valuesForKeys", Json{{"status", "error"}, {"data", {{"name", "Renamed"}}}});
    fake.notify("/update/workspace/W1"); // a sync point behind the replies
    ASSERT_TRUE(fake.waitForAddress("/workspace/W1/runningOrPausedCues/shallow", 2));
    EXPECT_EQ(client->runningCues(), before);
    EXPECT_EQ(published.size(), 1U);
    EXPECT_EQ(client->state(), State::connected);
    EXPECT_EQ(client->workspaceName(), QStringLiteral("Show"));
}

// 300 rounds each send one to four pieces: random bytes, truncated valid frames, or valid frames
// with one byte changed. Afterwards the client must still be connected with cue A.
TEST_F(QLabClientFixture, GarbageOnTheLinkNeverBreaksTheClient)
{
    fake.runningCues = Json::array({qlabCue("A", "1")});
    connectClient();
    std::mt19937 random(20261214);
    const QByteArray valid = frameOf(OSCMessage{"/reply/workspace/W1/thump",
        {OSCArgument::string(R"({"workspace_id":"W1","address":"/workspace/W1/thump","status":"ok","data":"thump"})")}});
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        int pieces = 1 + static_cast<int>(random() % 4);
        for (int piece = 0; piece < pieces; ++piece) {
            switch (random() % 3) {
            case 0: { // random bytes, rich in SLIP control bytes
                int size = static_cast<int>(random() % 64);
                for (int i = 0; i < size; ++i) {
                    static constexpr unsigned char special[] = {0xC0, 0xDB, 0xDC, 0xDD, '/', ',', 's', 'i', 'b', 0};
                    bytes.append(random() % 2 ? char(special[random() % sizeof special]) : char(random() % 256));
                }
                break;
            }
            case 1: // a valid frame cut short
                bytes.append(valid.left(static_cast<qsizetype>(random() % static_cast<unsigned>(valid.size()))));
                break;
            default: { // a valid frame with one byte changed
                QByteArray changed = valid;
                changed[static_cast<qsizetype>(random() % static_cast<unsigned>(changed.size()))] = char(random() % 256);
                bytes.append(changed);
            }
            }
        }
        fake.sendRaw(bytes);
        // Every 50 rounds the event loop runs briefly, so the client reads while sending goes on.
        if (round % 50 == 0)
            QTest::qWait(1);
    }
    // Three 0xC0 bytes end any partial frame left over, so the following notice is read on its
    // own.
    fake.sendRaw(QByteArray::fromHex("c0c0c0"));
    fake.notify("/update/workspace/W1");
    EXPECT_TRUE(fake.waitForAddress("/workspace/W1/runningOrPausedCues/shallow", 2));
    EXPECT_EQ(client->state(), State::connected);
    EXPECT_EQ(cueIDs(client->runningCues()), std::vector<std::string>{"A"});
}

} // namespace
} // namespace viruro::test

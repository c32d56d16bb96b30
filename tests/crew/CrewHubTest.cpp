#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QTcpServer>

#include "common/Clock.h"
#include "crew/CrewChat.h"
#include "crew/CrewFraming.h"
#include "crew/CrewHub.h"
#include "EventLoopWait.h"
#include "fakes/FakeCrewStation.h"
#include "fakes/FakeDnsSd.h"
#include "LogCapture.h"
#include "SyntheticIntervals.h"
#include "TestDates.h"

using namespace viruro;
using namespace std::chrono_literals;
using test::FakeCrewPeer;
using test::patience;
using test::waitUntil;

namespace {

using Kinds = std::vector<std::string>;

// A primary's hub called FOH on loopback, its secondaries scripted by the test.
class CrewHubTest : public ::testing::Test {
protected:
    CrewHubTest()
    {
        options.restartDelay = 150ms;
        options.watchdogInterval = 10ms;
        options.listenAddress = QHostAddress::LocalHost;
        chat.setStationName("FOH");
    }

    CrewHub& start()
    {
        hub = std::make_unique<CrewHub>(dnsSd, clock, chat, options, "FOH");
        hub->start();
        return *hub;
    }

    // A secondary that has read the roster, hello and history, and said hello when named.
    std::unique_ptr<FakeCrewPeer> secondary(std::optional<std::string> hello = {})
    {
        auto peer = FakeCrewPeer::connectTo(hub->listeningPort());
        EXPECT_TRUE(peer->waitForMessages(3));
        if (hello)
            peer->hello(*hello, CrewRole::secondary);
        return peer;
    }

    // Every message sent before it has arrived once `peer` has this chat message from FOH.
    void sync(std::initializer_list<FakeCrewPeer*> peers)
    {
        const ChatMessage marker = ChatMessage::make("FOH", "marker", test::at(99));
        chat.post(marker);
        hub->broadcast({CrewMessage::Chat{marker}});
        for (FakeCrewPeer* peer : peers)
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto chats = peer->all<CrewMessage::Chat>();
                    return !chats.empty() && chats.back().message.id == marker.id;
                },
                patience));
    }

    ManualClock clock;
    test::FakeDnsSd dnsSd;
    CrewChat chat;
    CrewLinkOptions options;
    std::unique_ptr<CrewHub> hub;
};

} // namespace

TEST_F(CrewHubTest, ANewSecondaryReceivesTheRosterThenHelloThenHistory)
{
    chat.post(ChatMessage::make("FOH", "Places please", test::at(1), false, std::nullopt, "Q1"));
    start();
    ASSERT_EQ(dnsSd.publishers().size(), 1u);
    EXPECT_EQ(dnsSd.publisher()->name, "FOH");
    EXPECT_EQ(dnsSd.publisher()->type, "_viruro._tcp");
    EXPECT_EQ(dnsSd.publisher()->port, hub->listeningPort());

    auto peer = FakeCrewPeer::connectTo(hub->listeningPort());
    ASSERT_TRUE(peer->waitForMessages(3));
    EXPECT_EQ(peer->kinds(), (Kinds{"roster", "hello", "history"}));
    EXPECT_EQ(peer->all<CrewMessage::Roster>().front().stations, (StationNames{"FOH"}));
    EXPECT_EQ(peer->all<CrewMessage::Hello>().front(), (CrewMessage::Hello{"FOH", CrewRole::primary}));
    std::vector<ChatMessage> history = peer->all<CrewMessage::History>().front().messages;
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.front().text, "Places please");
    EXPECT_EQ(history.front().cue, "Q1");
}

TEST_F(CrewHubTest, ListsNamedSecondariesAndSharesWithEveryConnection)
{
    start();
    auto mon10 = secondary("Mon 10");
    auto mon9 = secondary("Mon 9");
    auto unnamed = secondary();
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 3; }, patience));
    EXPECT_EQ(hub->stations(), (StationNames{"FOH", "Mon 9", "Mon 10"}));
    EXPECT_EQ(hub->namedCount(), 2);
    EXPECT_EQ(hub->connectionCount(), 3u);
    EXPECT_TRUE(hub->hasSecondaries());

    for (FakeCrewPeer* peer : {mon10.get(), mon9.get(), unnamed.get()})
        peer->forget();
    hub->broadcast({CrewMessage::Interval{CrewFraming::encode(test::intervalWithSpectrum(94, 60))}});
    MirrorState state;
    state.station = "FOH";
    hub->broadcast({CrewMessage::State{state}});
    for (FakeCrewPeer* peer : {mon10.get(), mon9.get(), unnamed.get()}) {
        ASSERT_TRUE(peer->waitForMessages(2));
        EXPECT_EQ(peer->kinds(), (Kinds{"interval", "state"}));
        EXPECT_EQ(CrewFraming::decodeInterval(peer->all<CrewMessage::Interval>().front().frame)->level, 94);
    }

    // The others that said hello hear of a station that leaves.
    mon9->close();
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 2; }, patience));
    ASSERT_TRUE(mon10->waitForMessages(3));
    EXPECT_EQ(mon10->all<CrewMessage::Roster>().back().stations, (StationNames{"FOH", "Mon 10"}));
    EXPECT_EQ(hub->namedCount(), 1);
    sync({unnamed.get()});
    EXPECT_TRUE(unnamed->all<CrewMessage::Roster>().empty());
}

// Between the roster that greets a connection and the one that answers its hello, it hears no
// roster: one sent meanwhile for other stations lists the crew without it, and a station of a
// name the crew holds would take that for being taken in.
TEST_F(CrewHubTest, AConnectionHearsNoRosterUntilItsHelloHasBeenHandled)
{
    start();
    auto first = secondary("Stage");
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 2; }, patience));
    auto second = secondary();
    EXPECT_EQ(second->all<CrewMessage::Roster>().front().stations, (StationNames{"FOH", "Stage"}));
    second->forget();

    // A connection accepted, a hello taken and a connection closed: a roster each time.
    auto zed = secondary("Zed");
    ASSERT_TRUE(waitUntil([&] { return hub->stations() == StationNames{"FOH", "Stage", "Zed"}; }, patience));
    zed->close();
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 2; }, patience));
    sync({first.get(), second.get()});
    EXPECT_EQ(second->kinds(), (Kinds{"chat"}));

    second->hello("Stage", CrewRole::secondary);
    ASSERT_TRUE(waitUntil([&] { return !second->all<CrewMessage::Roster>().empty(); }, patience));
    EXPECT_EQ(second->all<CrewMessage::Roster>().front().stations, (StationNames{"FOH", "Stage", "Stage"}));
}

TEST_F(CrewHubTest, RelaysChatOnlyInTheNameAConnectionSaidHelloWith)
{
    start();
    auto mon = secondary("Mon");
    auto stage = secondary("Stage");
    auto anonymous = secondary();
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 3; }, patience));
    for (FakeCrewPeer* peer : {mon.get(), stage.get(), anonymous.get()})
        peer->forget();

    ChatMessage fromMon = ChatMessage::make("Mon", "Mic dead", test::at(1), true);
    mon->send({CrewMessage::Chat{fromMon}});
    mon->send({CrewMessage::Chat{ChatMessage::make("Stage", "pretending", test::at(1), true)}});
    anonymous->send({CrewMessage::Chat{ChatMessage::make("Nobody", "unnamed", test::at(1), true)}});
    ASSERT_TRUE(stage->waitForMessages(1));
    EXPECT_EQ(stage->all<CrewMessage::Chat>().front().message, fromMon);
    ASSERT_TRUE(waitUntil([&] { return anonymous->received().size() == 1; }, patience));
    EXPECT_EQ(chat.unreadCount(), 1);
    EXPECT_EQ(chat.urgentFlashCount(), 1);

    stage->send({CrewMessage::Acknowledge{fromMon.id, "Mon"}});
    anonymous->send({CrewMessage::Acknowledge{fromMon.id, "Nobody"}});
    stage->send({CrewMessage::Acknowledge{fromMon.id, "Stage"}});
    ASSERT_TRUE(mon->waitForMessages(1));
    EXPECT_EQ(mon->all<CrewMessage::Acknowledge>().front(), (CrewMessage::Acknowledge{fromMon.id, "Stage"}));
    EXPECT_EQ(chat.messages().front().acknowledgedBy, (std::vector<std::string>{"Stage"}));

    // Nothing went back to its sender, and nothing else was relayed.
    sync({mon.get(), stage.get(), anonymous.get()});
    EXPECT_EQ(mon->kinds(), (Kinds{"acknowledge", "chat"}));
    EXPECT_EQ(stage->kinds(), (Kinds{"chat", "chat"}));
    EXPECT_EQ(anonymous->kinds(), (Kinds{"chat", "acknowledge", "chat"}));
}

// A second hello under a name that an open connection holds is another station of that name,
// or this one come back before its older connection closed: it waits, kept out, and both see
// the name twice in the roster until the older connection closes and it takes its place.
TEST_F(CrewHubTest, AHelloUnderAHeldNameWaitsUntilTheOlderConnectionCloses)
{
    test::LogCapture log("Viruro.Crew");
    chat.post(ChatMessage::make("FOH", "Places please", test::at(1)));
    start();
    auto first = secondary("Mon");
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 2; }, patience));
    auto second = secondary("Mon");
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 3; }, patience));
    EXPECT_EQ(hub->stations(), (StationNames{"FOH", "Mon", "Mon"}));
    EXPECT_EQ(hub->namedCount(), 1);
    EXPECT_EQ(hub->connectionCount(), 2u);
    EXPECT_EQ(hub->nameClash(), std::nullopt);
    EXPECT_EQ(log.count("Kept a secondary out of the crew: another one is called Mon"), 1);
    // Both hear the roster that lists the name twice.
    for (FakeCrewPeer* peer : {first.get(), second.get()})
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto rosters = peer->all<CrewMessage::Roster>();
                return !rosters.empty() && rosters.back().stations == StationNames{"FOH", "Mon", "Mon"};
            },
            patience));

    // The waiting one is heard in nothing and hears nothing but rosters, also after a second
    // hello of that name, which is not logged again.
    first->forget();
    second->forget();
    second->hello("Mon", CrewRole::secondary);
    second->send({CrewMessage::Chat{ChatMessage::make("Mon", "Mic dead", test::at(2), true)}});
    hub->broadcast({CrewMessage::Interval{CrewFraming::encode(test::intervalWithSpectrum(94, 60))}});
    auto zed = secondary("Zed");
    sync({first.get(), zed.get()});
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto rosters = second->all<CrewMessage::Roster>();
            return !rosters.empty() && rosters.back().stations.size() == 4;
        },
        patience));
    EXPECT_EQ(first->all<CrewMessage::Interval>().size(), 1u);
    for (const std::string& kind : second->kinds())
        EXPECT_EQ(kind, "roster");
    EXPECT_EQ(chat.messages().size(), 2u) << "Places please and the marker";
    EXPECT_EQ(hub->connectionCount(), 3u);
    EXPECT_EQ(log.count("another one is called Mon"), 1);

    // Once the older one goes, the waiting one takes its place, with the chat it missed.
    second->forget();
    first->close();
    ASSERT_TRUE(waitUntil([&] { return hub->stations() == StationNames{"FOH", "Mon", "Zed"}; }, patience));
    EXPECT_EQ(hub->namedCount(), 2);
    ASSERT_TRUE(second->waitForMessages(2));
    EXPECT_EQ(second->kinds(), (Kinds{"history", "roster"}));
    EXPECT_EQ(second->all<CrewMessage::History>().front().messages.size(), 2u);
    zed->forget();
    second->send({CrewMessage::Chat{ChatMessage::make("Mon", "Mic dead", test::at(3), true)}});
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto chats = zed->all<CrewMessage::Chat>();
            return !chats.empty() && chats.back().message.text == "Mic dead";
        },
        patience));
}

// A connection that says nothing holds a place for nobody; one that said hello stays.
TEST_F(CrewHubTest, AConnectionThatDoesNotSayHelloInTimeIsClosed)
{
    start();
    auto named = secondary("Mon");
    auto silent = secondary();
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 2; }, patience));
    ASSERT_EQ(hub->connectionCount(), 2u);

    clock.advance(options.helloLimit / 2);
    auto late = secondary();
    clock.advance(options.helloLimit / 2 + Seconds(0.5));
    EXPECT_TRUE(silent->waitForClose());
    // The one that said hello and the one still in time were looked at in the same turn.
    EXPECT_EQ(hub->connectionCount(), 2u);
    EXPECT_EQ(hub->stations(), (StationNames{"FOH", "Mon"}));

    late->hello("Zed", CrewRole::secondary);
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 3; }, patience));
    auto marker = secondary();
    clock.advance(options.helloLimit + Seconds(1));
    EXPECT_TRUE(marker->waitForClose());
    EXPECT_EQ(hub->connectionCount(), 2u);
}

// Two stations of one name would take each other's urgent messages for their own.
TEST_F(CrewHubTest, ASecondaryOfThisStationsNameIsKeptOutWhileItsConnectionIsOpen)
{
    test::LogCapture log("Viruro.Crew");
    start();
    auto mon = secondary("Mon");
    auto twin = secondary("FOH");
    ASSERT_TRUE(waitUntil([&] { return hub->nameClash().has_value(); }, patience));
    EXPECT_EQ(hub->nameClash(), "FOH");
    EXPECT_EQ(log.count("Kept a secondary out of the crew: it is called FOH"), 1);
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 2; }, patience));
    EXPECT_EQ(hub->stations(), (StationNames{"FOH", "Mon"}));

    // Heard in nothing and sent nothing until it says hello with a name of its own, which
    // takes it in: what was sent to it before would have arrived before that roster.
    twin->send({CrewMessage::Chat{ChatMessage::make("FOH", "Mic dead", test::at(1), true)}});
    hub->broadcast({CrewMessage::Interval{CrewFraming::encode(test::intervalWithSpectrum(94, 60))}});
    sync({mon.get()});
    twin->hello("Stage", CrewRole::secondary);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto rosters = twin->all<CrewMessage::Roster>();
            return !rosters.empty() && rosters.back().stations == StationNames{"FOH", "Mon", "Stage"};
        },
        patience));
    EXPECT_EQ(hub->nameClash(), std::nullopt);
    EXPECT_EQ(chat.messages().size(), 1u) << "only the marker";
    EXPECT_TRUE(twin->all<CrewMessage::Interval>().empty());
    EXPECT_TRUE(twin->all<CrewMessage::Chat>().empty());

    // The clash lasts as long as the connection.
    auto other = secondary("FOH");
    ASSERT_TRUE(waitUntil([&] { return hub->nameClash().has_value(); }, patience));
    other->close();
    ASSERT_TRUE(waitUntil([&] { return !hub->nameClash(); }, patience));
    EXPECT_EQ(hub->connectionCount(), 2u);
}

TEST_F(CrewHubTest, HoldsAtMostThirtyTwoConnectionsAndSaysSoOncePerAddress)
{
    test::LogCapture log("Viruro.Crew");
    start();
    std::vector<std::unique_ptr<FakeCrewPeer>> peers;
    for (std::size_t i = 0; i < CrewHub::maximumConnections; ++i)
        peers.push_back(secondary());
    ASSERT_EQ(hub->connectionCount(), 32u);

    for (int attempt = 0; attempt < 3; ++attempt) {
        auto extra = FakeCrewPeer::connectTo(hub->listeningPort());
        EXPECT_TRUE(extra->waitForClose());
        EXPECT_TRUE(extra->received().empty());
    }
    EXPECT_EQ(hub->connectionCount(), 32u);
    EXPECT_EQ(log.count("Closed a crew connection from 127.0.0.1 at once"), 1);

    // Room again once one leaves; a connection from the address that is taken in again means
    // the next refusal is told again.
    peers.front()->close();
    ASSERT_TRUE(waitUntil([&] { return hub->connectionCount() == 31; }, patience));
    auto another = secondary("Mon");
    EXPECT_EQ(another->all<CrewMessage::Hello>().size(), 1u);
    EXPECT_EQ(hub->connectionCount(), 32u);
    auto refused = FakeCrewPeer::connectTo(hub->listeningPort());
    EXPECT_TRUE(refused->waitForClose());
    EXPECT_EQ(log.count("Closed a crew connection from 127.0.0.1 at once"), 2);

    // Silent connections give their places up in time: a station gets in again.
    clock.advance(options.helloLimit + Seconds(1));
    ASSERT_TRUE(waitUntil([&] { return hub->connectionCount() == 1; }, patience));
    EXPECT_TRUE(another->isConnected());
    auto stage = secondary("Stage");
    EXPECT_TRUE(waitUntil([&] { return hub->stations().size() == 3; }, patience));
}

TEST_F(CrewHubTest, StoppingWithThreeSecondariesLeavesNothingBehind)
{
    start();
    std::vector<std::unique_ptr<FakeCrewPeer>> peers;
    for (const char* name : {"A", "B", "C"})
        peers.push_back(secondary(name));
    ASSERT_TRUE(waitUntil([&] { return hub->stations().size() == 4; }, patience));
    hub->stop();
    EXPECT_EQ(hub->connectionCount(), 0u);
    EXPECT_EQ(hub->stations(), (StationNames{"FOH"}));
    EXPECT_FALSE(hub->isRestartPending());
    EXPECT_EQ(hub->listeningPort(), 0);
    EXPECT_TRUE(dnsSd.publishers().empty());
    for (auto& peer : peers)
        EXPECT_TRUE(peer->waitForClose());
}

TEST_F(CrewHubTest, APortThatIsTakenIsTriedAgain)
{
    test::LogCapture log("Viruro.Crew");
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    options.listenPort = occupant.serverPort();
    start();
    EXPECT_EQ(log.count("Couldn't start sharing"), 1);
    EXPECT_TRUE(hub->isRestartPending());
    occupant.close();
    ASSERT_TRUE(waitUntil([&] { return hub->listeningPort() != 0; }, patience));
    EXPECT_EQ(dnsSd.publishers().size(), 1u);
}

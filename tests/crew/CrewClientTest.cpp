#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "crew/CrewChat.h"
#include "crew/CrewClient.h"
#include "crew/CrewFraming.h"
#include "EventLoopWait.h"
#include "fakes/FakeCrewStation.h"
#include "fakes/FakeDnsSd.h"
#include "LogCapture.h"
#include "SyntheticIntervals.h"
#include "TestDates.h"

using namespace viruro;
using namespace std::chrono_literals;
using test::FakeCrewPrimary;
using test::patience;
using test::waitUntil;

namespace {

using Kinds = std::vector<std::string>;

// A secondary's client called Stage Left, finding scripted primaries on loopback through a
// discovery the test drives, with every delay short.
class CrewClientTest : public ::testing::Test {
protected:
    CrewClientTest()
    {
        options.restartDelay = 150ms;
        options.reconnectDelay = 60ms;
        options.watchdogInterval = 10ms;
        chat.setStationName("Stage Left");
    }

    CrewClient& start(const std::string& preferred = "")
    {
        client = std::make_unique<CrewClient>(dnsSd, clock, chat, options, "Stage Left");
        client->onInterval = [this](const MeasurementInterval& interval) { intervals.push_back(interval); };
        client->onState = [this](const MirrorState& state) { states.push_back(state); };
        client->start(preferred);
        return *client;
    }

    // Makes the browser find `name` and resolves it to `port` on loopback.
    void advertise(const std::string& name, quint16 port)
    {
        dnsSd.browser()->add(name);
        resolve(name, port);
    }
    void resolve(const std::string& name, quint16 port)
    {
        for (test::FakeDnsSd::Resolver* resolver : dnsSd.resolvers(name))
            resolver->resolve(DnsSdResolver::Resolution{name + ".local", "127.0.0.1", port, {}});
    }
    bool becomes(const CrewLinkStatus& status)
    {
        return waitUntil([&] { return client->status() == status; }, patience);
    }

    ManualClock clock;
    test::FakeDnsSd dnsSd;
    CrewChat chat;
    CrewLinkOptions options;
    std::unique_ptr<CrewClient> client;
    std::vector<MeasurementInterval> intervals;
    std::vector<MirrorState> states;
};

} // namespace

TEST_F(CrewClientTest, LinksToThePrimaryAndHandsOnWhatArrives)
{
    FakeCrewPrimary foh("FOH");
    start();
    EXPECT_EQ(client->status(), CrewLinkStatus::searching());
    EXPECT_EQ(client->stations(), (StationNames{"Stage Left"}));
    ASSERT_NE(dnsSd.browser(), nullptr);
    EXPECT_EQ(dnsSd.browser()->type, "_viruro._tcp");

    advertise("FOH", foh.port());
    EXPECT_EQ(client->availablePrimaries(), (StationNames{"FOH"}));
    EXPECT_EQ(client->status(), CrewLinkStatus::connecting("FOH"));
    ASSERT_TRUE(foh.waitForPeers(1));
    ASSERT_TRUE(becomes(CrewLinkStatus::connected("FOH")));
    ASSERT_TRUE(foh.peer()->waitForMessages(1));
    EXPECT_EQ(foh.peer()->all<CrewMessage::Hello>().front(), (CrewMessage::Hello{"Stage Left", CrewRole::secondary}));

    // A primary shares with every connection, also one whose hello it has not handled yet:
    // nothing is handed on until the roster after its history has taken this station in.
    std::vector<std::uint8_t> frame = CrewFraming::encode(test::intervalWithSpectrum(94, 60));
    MirrorState state;
    state.station = "FOH renamed";
    foh.peer()->send({CrewMessage::History{}});
    foh.peer()->send({CrewMessage::Interval{frame}});
    foh.peer()->send({CrewMessage::State{state}});
    foh.peer()->send({CrewMessage::Roster{{"FOH", "Stage Left"}}});
    ASSERT_TRUE(waitUntil([&] { return client->stations().size() == 2; }, patience));
    EXPECT_TRUE(intervals.empty());
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(client->isReceiving());
    EXPECT_EQ(client->primaryName(), "FOH");

    // A payload one byte short is dropped; the next interval gets through.
    foh.peer()->send({CrewMessage::Interval{std::vector<std::uint8_t>(frame.begin(), frame.end() - 1)}});
    foh.peer()->send({CrewMessage::Interval{frame}});
    foh.peer()->send({CrewMessage::State{state}});
    foh.peer()->send({CrewMessage::Roster{{"FOH", "Mon", "Stage Left"}}});
    ASSERT_TRUE(waitUntil([&] { return client->stations().size() == 3; }, patience));
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals.front().level, 94);
    EXPECT_TRUE(client->isReceiving());
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(client->primaryName(), "FOH renamed");

    // Receiving while the last interval is under 2 s old.
    clock.advance(Seconds(1.99));
    client->checkReceiving();
    EXPECT_TRUE(client->isReceiving());
    clock.advance(Seconds(0.01));
    EXPECT_TRUE(waitUntil([&] { return !client->isReceiving(); }, patience));
}

TEST_F(CrewClientTest, ALostPrimaryAndAFailedBrowserAreRetriedApart)
{
    FakeCrewPrimary foh("FOH");
    start();
    advertise("FOH", foh.port());
    ASSERT_TRUE(becomes(CrewLinkStatus::connected("FOH")));
    foh.peer()->send({CrewMessage::Roster{{"FOH", "Stage Left", "Mon"}}});
    ASSERT_TRUE(waitUntil([&] { return client->stations().size() == 3; }, patience));

    dnsSd.browser()->fail();
    EXPECT_TRUE(client->isRestartPending());
    foh.peer()->close();
    ASSERT_TRUE(becomes(CrewLinkStatus::searching()));
    EXPECT_EQ(client->stations(), (StationNames{"Stage Left"}));
    EXPECT_EQ(client->primaryName(), std::nullopt);
    // The 2 s reconnect does not replace the 3 s restart of the browser.
    EXPECT_TRUE(client->isReconnectPending());
    EXPECT_TRUE(client->isRestartPending());

    ASSERT_TRUE(foh.waitForPeers(2));
    ASSERT_TRUE(waitUntil([&] { return dnsSd.browsersMade() == 2; }, patience));
    EXPECT_NE(dnsSd.browser(), nullptr);
    client->stop();
    EXPECT_FALSE(client->isRestartPending());
    EXPECT_FALSE(client->isReconnectPending());
}

TEST_F(CrewClientTest, AFailedResolutionIsTriedAgainWhileThePrimaryIsListed)
{
    FakeCrewPrimary foh("FOH");
    start();
    dnsSd.browser()->add("FOH");
    ASSERT_EQ(dnsSd.resolvers("FOH").size(), 1u);
    dnsSd.resolvers("FOH").front()->fail();
    EXPECT_EQ(client->status(), CrewLinkStatus::searching());
    ASSERT_TRUE(waitUntil([&] { return dnsSd.resolversMade() == 2 && dnsSd.resolvers("FOH").size() == 1; }, patience));
    resolve("FOH", foh.port());
    EXPECT_TRUE(becomes(CrewLinkStatus::connected("FOH")));
    EXPECT_EQ(dnsSd.resolversMade(), 2);
}

TEST_F(CrewClientTest, ItsHelloLeadsWhatItSendsWhileTheConnectionOpens)
{
    FakeCrewPrimary foh("FOH", false);
    start();
    advertise("FOH", foh.port());
    ASSERT_EQ(client->status(), CrewLinkStatus::connecting("FOH"));
    const Uuid seen = Uuid::random();
    client->send({CrewMessage::Acknowledge{seen, "Stage Left"}});
    ASSERT_TRUE(foh.waitForPeers(1));
    ASSERT_TRUE(foh.peer()->waitForMessages(2));
    EXPECT_EQ(foh.peer()->kinds(), (Kinds{"hello", "acknowledge"}));
}

TEST_F(CrewClientTest, KeepsItsPrimaryUntilThePreferredOneIsChosenAgain)
{
    FakeCrewPrimary first("A stage");
    FakeCrewPrimary preferred("B stage");
    start("B stage");
    advertise("A stage", first.port());
    ASSERT_TRUE(becomes(CrewLinkStatus::connected("A stage")));
    advertise("B stage", preferred.port());
    EXPECT_EQ(client->availablePrimaries(), (StationNames{"A stage", "B stage"}));
    EXPECT_EQ(client->status(), CrewLinkStatus::connected("A stage"));

    // With no preference it takes the first one found again; then it moves over at once.
    client->setPreferredPrimary("");
    EXPECT_EQ(client->status(), CrewLinkStatus::connecting("A stage"));
    ASSERT_TRUE(becomes(CrewLinkStatus::connected("A stage")));
    client->setPreferredPrimary("B stage");
    EXPECT_EQ(client->status(), CrewLinkStatus::connecting("B stage"));
    ASSERT_TRUE(preferred.waitForPeers(1));
    EXPECT_TRUE(first.peer()->waitForClose());
    EXPECT_TRUE(becomes(CrewLinkStatus::connected("B stage")));
    EXPECT_EQ(first.peers().size(), 2u);
    EXPECT_EQ(preferred.peers().size(), 1u);
}

// Two stations of one name would take each other's urgent messages for their own.
TEST_F(CrewClientTest, APrimaryOfThisStationsNameIsAClashAndNothingOfItIsTaken)
{
    test::LogCapture log("Viruro.Crew");
    FakeCrewPrimary twin("Stage Left");
    start();
    advertise("Stage Left", twin.port());
    ASSERT_TRUE(twin.waitForPeers(1));
    ASSERT_TRUE(waitUntil([&] { return client->nameClash().has_value(); }, patience));
    EXPECT_EQ(client->nameClash(), "Stage Left");
    EXPECT_EQ(client->status(), CrewLinkStatus::connecting("Stage Left"));
    EXPECT_EQ(log.count("Stayed out of the crew of Stage Left"), 1);

    // Nothing of it is taken, and nothing goes to it, until it says hello with a name of its
    // own: what it sent before was handled by then.
    test::FakeCrewPeer& primary = *twin.peer();
    primary.send({CrewMessage::Interval{CrewFraming::encode(test::intervalWithSpectrum(94, 60))}});
    primary.send({CrewMessage::Chat{ChatMessage::make("Stage Left", "Mic dead", test::at(1), true)}});
    primary.send({CrewMessage::Roster{{"Stage Left", "Mon"}}});
    client->send({CrewMessage::Acknowledge{Uuid::random(), "Stage Left"}});
    primary.hello("FOH", CrewRole::primary);
    ASSERT_TRUE(becomes(CrewLinkStatus::connected("FOH")));
    EXPECT_EQ(client->nameClash(), std::nullopt);
    EXPECT_TRUE(intervals.empty());
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_FALSE(client->isReceiving());
    EXPECT_EQ(client->stations(), (StationNames{"Stage Left"}));
    const Uuid seen = Uuid::random();
    client->send({CrewMessage::Acknowledge{seen, "Stage Left"}});
    ASSERT_TRUE(primary.waitForMessages(2));
    EXPECT_EQ(primary.kinds(), (Kinds{"hello", "acknowledge"}));
    EXPECT_EQ(primary.all<CrewMessage::Acknowledge>().front().messageID, seen);

    // The clash goes with the connection.
    primary.hello("Stage Left", CrewRole::primary);
    ASSERT_TRUE(waitUntil([&] { return client->nameClash().has_value(); }, patience));
    EXPECT_EQ(client->primaryName(), std::nullopt);
    primary.close();
    EXPECT_TRUE(becomes(CrewLinkStatus::searching()));
    EXPECT_EQ(client->nameClash(), std::nullopt);
}

// A primary that keeps this station out, as another secondary of its name is in its crew,
// lists the name twice without having listed it once since this station's hello: a clash,
// until the roster lists it once or a second history says it was taken in. The one it took
// in hears the same roster and stays in.
TEST_F(CrewClientTest, ARosterThatListsThisNameTwiceBeforeOnceIsAClash)
{
    FakeCrewPrimary foh("FOH");
    start();
    advertise("FOH", foh.port());
    ASSERT_TRUE(becomes(CrewLinkStatus::connected("FOH")));
    test::FakeCrewPeer& primary = *foh.peer();
    const StationNames once{"FOH", "Stage Left"};
    const StationNames twice{"FOH", "Stage Left", "Stage Left"};
    // As a hub sends them: the roster of the crew as it was (with the other one of the name),
    // the history, then the roster after this station's hello.
    primary.send({CrewMessage::Roster{once}});
    primary.send({CrewMessage::History{}});
    primary.send({CrewMessage::Roster{twice}});
    ASSERT_TRUE(waitUntil([&] { return client->nameClash().has_value(); }, patience));
    EXPECT_EQ(client->nameClash(), "Stage Left");
    EXPECT_EQ(client->status(), CrewLinkStatus::connecting("FOH"));
    EXPECT_EQ(client->stations(), twice);
    EXPECT_EQ(client->primaryName(), "FOH");

    // The primary still shares with it; kept out, it shows none of that as live.
    MirrorState state;
    state.station = "FOH";
    primary.send({CrewMessage::Interval{CrewFraming::encode(test::intervalWithSpectrum(94, 60))}});
    primary.send({CrewMessage::State{state}});

    // Taken in once the name stands once; another one of the name coming later changes
    // nothing here, whether or not intervals arrive.
    primary.send({CrewMessage::Roster{once}});
    ASSERT_TRUE(becomes(CrewLinkStatus::connected("FOH")));
    EXPECT_EQ(client->nameClash(), std::nullopt);
    EXPECT_TRUE(intervals.empty());
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(client->isReceiving());
    primary.send({CrewMessage::Interval{CrewFraming::encode(test::intervalWithSpectrum(94, 60))}});
    ASSERT_TRUE(waitUntil([&] { return client->isReceiving(); }, patience));
    EXPECT_EQ(intervals.size(), 1u);
    primary.send({CrewMessage::Roster{twice}});
    ASSERT_TRUE(waitUntil([&] { return client->stations() == twice; }, patience));
    EXPECT_EQ(client->nameClash(), std::nullopt);
    EXPECT_EQ(client->status(), CrewLinkStatus::connected("FOH"));

    // A new connection starts afresh.
    primary.close();
    ASSERT_TRUE(becomes(CrewLinkStatus::searching()));
    ASSERT_TRUE(foh.waitForPeers(2));
    ASSERT_TRUE(becomes(CrewLinkStatus::connected("FOH")));
    foh.peer()->send({CrewMessage::History{}});
    foh.peer()->send({CrewMessage::Roster{twice}});
    ASSERT_TRUE(waitUntil([&] { return client->nameClash().has_value(); }, patience));

    // Taken in once the name is free: the primary sends the history again, while the roster
    // may still list the name twice for another station of it that waits.
    foh.peer()->send({CrewMessage::History{}});
    foh.peer()->send({CrewMessage::Roster{twice}});
    foh.peer()->send({CrewMessage::Interval{CrewFraming::encode(test::intervalWithSpectrum(94, 60))}});
    ASSERT_TRUE(waitUntil([&] { return client->isReceiving(); }, patience));
    EXPECT_EQ(client->nameClash(), std::nullopt);
    EXPECT_EQ(client->status(), CrewLinkStatus::connected("FOH"));
}

// A station that starts again under its name finds what it sent before in the primary's
// history: that is its own, so its urgent messages wait for nobody here. A message of its
// name that arrives live came from another station of that name.
TEST_F(CrewClientTest, TheHistoryTakesTheMessagesOfThisStationsNameForItsOwn)
{
    FakeCrewPrimary foh("FOH");
    start();
    advertise("FOH", foh.port());
    ASSERT_TRUE(becomes(CrewLinkStatus::connected("FOH")));
    const ChatMessage sentBefore = ChatMessage::make("Stage Left", "Mic dead", test::at(1), true);
    foh.peer()->send({CrewMessage::History{{sentBefore, ChatMessage::make("Mon", "Feedback", test::at(2), true)}}});
    foh.peer()->send({CrewMessage::Chat{ChatMessage::make("Stage Left", "Mic 3 crackles", test::at(3), true)}});
    ASSERT_TRUE(waitUntil([&] { return chat.messages().size() == 3; }, patience));
    EXPECT_TRUE(chat.isOwn(chat.messages().front()));
    std::vector<std::string> pending;
    for (const ChatMessage& message : chat.pendingUrgent())
        pending.push_back(message.text);
    EXPECT_EQ(pending, (std::vector<std::string>{"Feedback", "Mic 3 crackles"}));
    EXPECT_EQ(chat.urgentFlashCount(), 1);
    EXPECT_EQ(chat.unreadCount(), 1);

    // Already here, it stays as it was.
    foh.peer()->send({CrewMessage::History{{chat.messages().back()}}});
    foh.peer()->send({CrewMessage::Roster{{"FOH", "Stage Left"}}});
    ASSERT_TRUE(waitUntil([&] { return client->stations().size() == 2; }, patience));
    EXPECT_FALSE(chat.isOwn(chat.messages().back()));
}

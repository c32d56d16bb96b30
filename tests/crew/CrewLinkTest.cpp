#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <QTcpServer>

#include "common/Clock.h"
#include "crew/CrewFraming.h"
#include "crew/CrewLink.h"
#include "platform/LocalizedOrder.h"
#include "EventLoopWait.h"
#include "fakes/FakeCrewStation.h"
#include "fakes/FakeDnsSd.h"
#include "LogCapture.h"
#include "SyntheticIntervals.h"

using namespace viruro;
using namespace std::chrono_literals;
using test::FakeCrewPeer;
using test::FakeCrewPrimary;
using test::waitUntil;

namespace {

using Kinds = std::vector<std::string>;

// Stations on loopback, found through a discovery the test drives, with every delay short.
class CrewLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QFile info(folder.filePath("machine-info"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("ICON_NAME=computer\nPRETTY_HOSTNAME=\"Sound Desk \\\"A\\\"\"\n");
    }

    CrewLinkOptions options() const
    {
        CrewLinkOptions result;
        result.restartDelay = 150ms;
        result.reconnectDelay = 60ms;
        result.watchdogInterval = 10ms;
        result.listenAddress = QHostAddress::LocalHost;
        result.machineInfoPath = folder.filePath("machine-info");
        return result;
    }

    std::unique_ptr<CrewLink> link(CrewLinkOptions given)
    {
        auto made = std::make_unique<CrewLink>(dnsSd, clock, given);
        made->onInterval = [this](const MeasurementInterval& interval) { intervals.push_back(interval); };
        made->onState = [this](const MirrorState& state) { states.push_back(state); };
        return made;
    }
    std::unique_ptr<CrewLink> link() { return link(options()); }

    // A primary link whose peers have each read the roster, hello and history.
    std::unique_ptr<FakeCrewPeer> secondary(const CrewLink& primary, std::optional<std::string> hello = {})
    {
        auto peer = FakeCrewPeer::connectTo(primary.listeningPort());
        EXPECT_TRUE(peer->waitForMessages(3));
        if (hello)
            peer->hello(*hello, CrewRole::secondary);
        return peer;
    }

    // Makes the newest browser find `name` at `port` on loopback.
    void advertise(const std::string& name, quint16 port)
    {
        dnsSd.browser()->add(name);
        for (test::FakeDnsSd::Resolver* resolver : dnsSd.resolvers(name))
            resolver->resolve(DnsSdResolver::Resolution{name + ".local", "127.0.0.1", port, {}});
    }

    QTemporaryDir folder;
    ManualClock clock;
    test::FakeDnsSd dnsSd;
    std::vector<MeasurementInterval> intervals;
    std::vector<MirrorState> states;
};

MeasurementInterval loud()
{
    MeasurementInterval result = test::interval(94);
    result.spectrum = test::flatSpectrum(60);
    return result;
}

} // namespace

TEST(CrewLinkNames, BlankNamesAdvertisedNamesAndTheirOrder)
{
    struct Case {
        std::string name;
        bool blank;
    };
    for (const Case& c : std::vector<Case>{{"", true}, {" \t\u3000\u00a0", true}, {" FOH ", false}, {"\n", false}})
        EXPECT_EQ(CrewLink::isBlankName(c.name), c.blank) << c.name;

    EXPECT_EQ(CrewLink::advertisedName("FOH"), "FOH");
    EXPECT_EQ(CrewLink::advertisedName(std::string(63, 'x')), std::string(63, 'x'));
    // "é" is two bytes: the one that would straddle byte 63 goes whole.
    std::string accented = std::string(62, 'x') + "\u00e9";
    EXPECT_EQ(CrewLink::advertisedName(accented), std::string(62, 'x'));

    std::vector<std::string> names{"mon 10", "Mon 9", "FOH", "Mon 09", "amp"};
    LocalizedOrder::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"amp", "FOH", "Mon 9", "Mon 09", "mon 10"}));
}

TEST_F(CrewLinkTest, ConfiguringRestartsOnlyForANewRoleOrName)
{
    auto primary = link();
    primary->configure(CrewRole::primary, " \t", "");
    EXPECT_EQ(primary->stationName(), "Sound Desk \"A\"");
    ASSERT_EQ(dnsSd.publishers().size(), 1u);
    test::FakeDnsSd::Publisher* published = dnsSd.publisher();
    EXPECT_EQ(published->name, "Sound Desk \"A\"");
    EXPECT_EQ(published->type, "_viruro._tcp");
    EXPECT_NE(published->port, 0);
    EXPECT_EQ(published->port, primary->listeningPort());
    EXPECT_EQ(primary->status(), CrewLinkStatus::sharing(0));
    EXPECT_EQ(primary->stations(), (StationNames{"Sound Desk \"A\""}));

    primary->configure(CrewRole::primary, " \t", "FOH");
    EXPECT_EQ(dnsSd.publisher(), published);
    primary->configure(CrewRole::primary, " FOH ", "FOH");
    EXPECT_EQ(primary->stationName(), " FOH ");
    ASSERT_EQ(dnsSd.publishers().size(), 1u);
    EXPECT_EQ(dnsSd.publisher()->name, " FOH ");

    primary->configure(CrewRole::standalone, " FOH ", "");
    EXPECT_EQ(primary->status(), CrewLinkStatus::off());
    EXPECT_TRUE(dnsSd.publishers().empty());
    EXPECT_EQ(primary->listeningPort(), 0);
    EXPECT_TRUE(primary->stations().empty());
}

TEST_F(CrewLinkTest, ANewSecondaryReceivesTheRosterThenHelloThenHistory)
{
    auto primary = link();
    primary->configure(CrewRole::primary, "FOH", "");
    primary->send("  Places please \n", false, std::nullopt, std::string("Q1"));
    primary->send(" \n ", false, std::nullopt, std::nullopt);

    auto peer = FakeCrewPeer::connectTo(primary->listeningPort());
    ASSERT_TRUE(peer->waitForMessages(3));
    EXPECT_EQ(peer->kinds(), (Kinds{"roster", "hello", "history"}));
    EXPECT_EQ(peer->all<CrewMessage::Roster>().front().stations, (StationNames{"FOH"}));
    EXPECT_EQ(peer->all<CrewMessage::Hello>().front(), (CrewMessage::Hello{"FOH", CrewRole::primary}));
    std::vector<ChatMessage> history = peer->all<CrewMessage::History>().front().messages;
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.front().text, "Places please");
    EXPECT_EQ(history.front().cue, "Q1");
}

TEST_F(CrewLinkTest, APrimaryListsNamedSecondariesAndSharesWithEveryConnection)
{
    auto primary = link();
    primary->configure(CrewRole::primary, "FOH", "");
    auto mon10 = secondary(*primary, "Mon 10");
    auto mon9 = secondary(*primary, "Mon 9");
    auto unnamed = secondary(*primary);
    ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == 3; }, 1s));
    EXPECT_EQ(primary->stations(), (StationNames{"FOH", "Mon 9", "Mon 10"}));
    EXPECT_EQ(primary->status(), CrewLinkStatus::sharing(2));
    EXPECT_EQ(primary->secondaryConnectionCount(), 3u);

    for (FakeCrewPeer* peer : {mon10.get(), mon9.get(), unnamed.get()})
        peer->forget();
    primary->share(loud());
    MirrorState state;
    state.station = "FOH";
    primary->share(state);
    for (FakeCrewPeer* peer : {mon10.get(), mon9.get(), unnamed.get()}) {
        ASSERT_TRUE(peer->waitForMessages(2));
        EXPECT_EQ(peer->kinds(), (Kinds{"interval", "state"}));
        EXPECT_EQ(CrewFraming::decodeInterval(peer->all<CrewMessage::Interval>().front().frame)->level, 94);
    }

    // The others hear of a station that leaves.
    mon9->close();
    ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == 2; }, 1s));
    ASSERT_TRUE(unnamed->waitForMessages(3));
    EXPECT_EQ(unnamed->all<CrewMessage::Roster>().back().stations, (StationNames{"FOH", "Mon 10"}));
    EXPECT_EQ(primary->status(), CrewLinkStatus::sharing(1));
}

TEST_F(CrewLinkTest, ThePrimaryRelaysChatOnlyInTheNameAConnectionSaidHelloWith)
{
    auto primary = link();
    primary->configure(CrewRole::primary, "FOH", "");
    auto mon = secondary(*primary, "Mon");
    auto stage = secondary(*primary, "Stage");
    auto anonymous = secondary(*primary);
    ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == 3; }, 1s));
    for (FakeCrewPeer* peer : {mon.get(), stage.get(), anonymous.get()})
        peer->forget();

    ChatMessage fromMon = ChatMessage::make("Mon", "Mic dead", clock.now(), true);
    mon->send({CrewMessage::Chat{fromMon}});
    mon->send({CrewMessage::Chat{ChatMessage::make("Stage", "pretending", clock.now(), true)}});
    anonymous->send({CrewMessage::Chat{ChatMessage::make("Nobody", "unnamed", clock.now(), true)}});
    ASSERT_TRUE(stage->waitForMessages(1));
    ASSERT_TRUE(waitUntil([&] { return anonymous->received().size() == 1; }, 1s));
    EXPECT_EQ(stage->all<CrewMessage::Chat>().front().message, fromMon);
    ASSERT_EQ(primary->chat().messages().size(), 1u);
    EXPECT_EQ(primary->chat().unreadCount(), 1);
    EXPECT_EQ(primary->chat().urgentFlashCount(), 1);

    stage->send({CrewMessage::Acknowledge{fromMon.id, "Mon"}});
    anonymous->send({CrewMessage::Acknowledge{fromMon.id, "Nobody"}});
    stage->send({CrewMessage::Acknowledge{fromMon.id, "Stage"}});
    ASSERT_TRUE(mon->waitForMessages(1));
    EXPECT_EQ(mon->all<CrewMessage::Acknowledge>().front(), (CrewMessage::Acknowledge{fromMon.id, "Stage"}));
    EXPECT_EQ(primary->chat().messages().front().acknowledgedBy, (std::vector<std::string>{"Stage"}));

    // Nothing went back to its sender, and nothing else was relayed.
    test::runEventLoop(50ms);
    EXPECT_EQ(mon->kinds(), (Kinds{"acknowledge"}));
    EXPECT_EQ(stage->kinds(), (Kinds{"chat"}));
    EXPECT_EQ(anonymous->kinds(), (Kinds{"chat", "acknowledge"}));
}

TEST_F(CrewLinkTest, AStationThatSaysHelloAgainReplacesItsOlderConnection)
{
    test::LogCapture log("Viruro.Crew");
    auto primary = link();
    primary->configure(CrewRole::primary, "FOH", "");
    auto first = secondary(*primary, "Mon");
    ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == 2; }, 1s));
    auto second = secondary(*primary, "Mon");
    EXPECT_TRUE(first->waitForClose());
    EXPECT_TRUE(second->isConnected());
    EXPECT_EQ(primary->secondaryConnectionCount(), 1u);
    EXPECT_EQ(primary->stations(), (StationNames{"FOH", "Mon"}));
    EXPECT_EQ(log.count("older crew connection of Mon"), 1);
}

TEST_F(CrewLinkTest, StoppingAPrimaryWithThreeSecondariesLeavesNothingBehind)
{
    auto primary = link();
    primary->configure(CrewRole::primary, "FOH", "");
    std::vector<std::unique_ptr<FakeCrewPeer>> peers;
    for (const char* name : {"A", "B", "C"})
        peers.push_back(secondary(*primary, name));
    ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == 4; }, 1s));
    primary->stop();
    EXPECT_EQ(primary->secondaryConnectionCount(), 0u);
    EXPECT_EQ(primary->status(), CrewLinkStatus::off());
    EXPECT_FALSE(primary->isRestartPending());
    EXPECT_FALSE(primary->isReconnectPending());
    EXPECT_EQ(primary->listeningPort(), 0);
    for (auto& peer : peers)
        EXPECT_TRUE(peer->waitForClose());
}

TEST_F(CrewLinkTest, APrimaryWhosePortIsTakenTriesAgain)
{
    test::LogCapture log("Viruro.Crew");
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    CrewLinkOptions given = options();
    given.listenPort = occupant.serverPort();
    auto primary = link(given);
    primary->configure(CrewRole::primary, "FOH", "");
    EXPECT_EQ(log.count("Couldn't start sharing"), 1);
    EXPECT_TRUE(primary->isRestartPending());
    occupant.close();
    ASSERT_TRUE(waitUntil([&] { return primary->listeningPort() != 0; }, 2s));
    EXPECT_EQ(primary->status(), CrewLinkStatus::sharing(0));
    EXPECT_EQ(dnsSd.publishers().size(), 1u);
}

TEST_F(CrewLinkTest, ASecondaryLinksToThePrimaryAndHandsOnWhatArrives)
{
    FakeCrewPrimary foh("FOH");
    auto station = link();
    station->configure(CrewRole::secondary, "Stage Left", "");
    EXPECT_EQ(station->status(), CrewLinkStatus::searching());
    EXPECT_EQ(station->stations(), (StationNames{"Stage Left"}));
    ASSERT_NE(dnsSd.browser(), nullptr);
    EXPECT_EQ(dnsSd.browser()->type, "_viruro._tcp");

    advertise("FOH", foh.port());
    EXPECT_EQ(station->availablePrimaries(), (StationNames{"FOH"}));
    EXPECT_EQ(station->status(), CrewLinkStatus::connecting("FOH"));
    ASSERT_TRUE(foh.waitForPeers(1));
    ASSERT_TRUE(waitUntil([&] { return station->status() == CrewLinkStatus::connected("FOH"); }, 1s));
    ASSERT_TRUE(foh.peer()->waitForMessages(1));
    EXPECT_EQ(foh.peer()->all<CrewMessage::Hello>().front(), (CrewMessage::Hello{"Stage Left", CrewRole::secondary}));

    // A payload one byte short is dropped; the next interval gets through.
    std::vector<std::uint8_t> frame = CrewFraming::encode(loud());
    foh.peer()->send({CrewMessage::Interval{std::vector<std::uint8_t>(frame.begin(), frame.end() - 1)}});
    foh.peer()->send({CrewMessage::Interval{frame}});
    MirrorState state;
    state.station = "FOH renamed";
    foh.peer()->send({CrewMessage::State{state}});
    foh.peer()->send({CrewMessage::Roster{{"FOH", "Stage Left"}}});
    ASSERT_TRUE(waitUntil([&] { return station->stations().size() == 2; }, 1s));
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals.front().level, 94);
    EXPECT_TRUE(station->isReceiving());
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(station->primaryName(), "FOH renamed");

    // Receiving while the last interval is under 2 s old.
    clock.advance(Seconds(1.99));
    test::runEventLoop(40ms);
    EXPECT_TRUE(station->isReceiving());
    clock.advance(Seconds(0.01));
    EXPECT_TRUE(waitUntil([&] { return !station->isReceiving(); }, 1s));
}

TEST_F(CrewLinkTest, ALostPrimaryAndAFailedBrowserAreRetriedApart)
{
    FakeCrewPrimary foh("FOH");
    auto station = link();
    station->configure(CrewRole::secondary, "Stage Left", "");
    advertise("FOH", foh.port());
    ASSERT_TRUE(waitUntil([&] { return station->status() == CrewLinkStatus::connected("FOH"); }, 1s));
    foh.peer()->send({CrewMessage::Roster{{"FOH", "Stage Left", "Mon"}}});
    ASSERT_TRUE(waitUntil([&] { return station->stations().size() == 3; }, 1s));

    dnsSd.browser()->fail();
    EXPECT_TRUE(station->isRestartPending());
    foh.peer()->close();
    ASSERT_TRUE(waitUntil([&] { return station->status() == CrewLinkStatus::searching(); }, 1s));
    EXPECT_EQ(station->stations(), (StationNames{"Stage Left"}));
    EXPECT_EQ(station->primaryName(), std::nullopt);
    // The 2 s reconnect does not replace the 3 s restart of the browser.
    EXPECT_TRUE(station->isReconnectPending());
    EXPECT_TRUE(station->isRestartPending());

    ASSERT_TRUE(foh.waitForPeers(2));
    ASSERT_TRUE(waitUntil([&] { return dnsSd.browsersMade() == 2; }, 2s));
    EXPECT_NE(dnsSd.browser(), nullptr);
    station->stop();
    EXPECT_FALSE(station->isRestartPending());
    EXPECT_FALSE(station->isReconnectPending());
}

TEST_F(CrewLinkTest, ASecondaryKeepsItsPrimaryUntilThePreferredOneIsChosenAgain)
{
    FakeCrewPrimary first("A stage");
    FakeCrewPrimary preferred("B stage");
    auto station = link();
    station->configure(CrewRole::secondary, "Mon", "B stage");
    advertise("A stage", first.port());
    ASSERT_TRUE(first.waitForPeers(1));
    advertise("B stage", preferred.port());
    EXPECT_EQ(station->availablePrimaries(), (StationNames{"A stage", "B stage"}));
    test::runEventLoop(30ms);
    EXPECT_TRUE(preferred.peers().empty());
    EXPECT_EQ(station->status(), CrewLinkStatus::connected("A stage"));

    station->configure(CrewRole::secondary, "Mon", "");
    test::runEventLoop(30ms);
    EXPECT_TRUE(preferred.peers().empty());
    station->configure(CrewRole::secondary, "Mon", "B stage");
    ASSERT_TRUE(preferred.waitForPeers(1));
    EXPECT_TRUE(first.peer()->waitForClose());
    ASSERT_TRUE(waitUntil([&] { return station->status() == CrewLinkStatus::connected("B stage"); }, 1s));
}

TEST_F(CrewLinkTest, StationsChatThroughThePrimary)
{
    auto primary = link();
    primary->configure(CrewRole::primary, "FOH", "");
    auto lonely = link();
    lonely->configure(CrewRole::standalone, "Alone", "");
    lonely->send("anyone?", false, std::nullopt, std::nullopt);
    EXPECT_TRUE(lonely->chat().messages().empty());

    auto station = link();
    station->configure(CrewRole::secondary, "Mon", "");
    // Not linked yet: kept here, and never sent later.
    station->send("before the link", false, std::nullopt, std::nullopt);
    primary->send("from the desk", false, std::nullopt, std::nullopt);
    advertise("FOH", primary->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == 2; }, 1s));
    ASSERT_TRUE(waitUntil([&] { return station->chat().messages().size() == 2; }, 1s));
    EXPECT_EQ(station->chat().unreadCount(), 0);

    station->send("Mic dead: VARNOCK", true, QuickAlert::micDead, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return primary->chat().messages().size() == 2; }, 1s));
    EXPECT_EQ(primary->chat().urgentFlashCount(), 1);
    ChatMessage alert = primary->chat().pendingUrgent().front();
    EXPECT_EQ(alert.alert, QuickAlert::micDead);

    primary->acknowledge(alert.id);
    primary->acknowledge(alert.id);
    EXPECT_TRUE(primary->chat().pendingUrgent().empty());
    ASSERT_TRUE(waitUntil([&] { return !station->chat().messages().back().acknowledgedBy.empty(); }, 1s));
    EXPECT_EQ(station->chat().messages().back().acknowledgedBy, (std::vector<std::string>{"FOH"}));
    EXPECT_EQ(primary->chat().messages().size(), 2u);
}

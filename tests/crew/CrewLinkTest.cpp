#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "common/Clock.h"
#include "crew/CrewLink.h"
#include "crew/CrewService.h"
#include "platform/LocalizedOrder.h"
#include "EventLoopWait.h"
#include "fakes/FakeCrewStation.h"
#include "fakes/FakeDnsSd.h"
#include "LogCapture.h"
#include "SyntheticIntervals.h"

using namespace viruro;
using namespace std::chrono_literals;
using test::patience;
using test::waitUntil;

namespace {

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

    std::unique_ptr<CrewLink> link(const CrewLinkOptions& given)
    {
        auto made = std::make_unique<CrewLink>(dnsSd, clock, given);
        made->onInterval = [this](const MeasurementInterval& interval) { intervals.push_back(interval); };
        made->onState = [this](const MirrorState& state) { states.push_back(state); };
        return made;
    }
    std::unique_ptr<CrewLink> link() { return link(options()); }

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

} // namespace

TEST(CrewLinkNames, BlankNamesAdvertisedNamesAndTheirOrder)
{
    struct Case {
        std::string name;
        bool blank;
    };
    for (const Case& c : std::vector<Case>{{"", true}, {" \t\u3000\u00a0", true}, {" FOH ", false}, {"\n", false}})
        EXPECT_EQ(CrewLink::isBlankName(c.name), c.blank) << c.name;

    EXPECT_EQ(CrewService::advertisedName("FOH"), "FOH");
    EXPECT_EQ(CrewService::advertisedName(std::string(63, 'x')), std::string(63, 'x'));
    // "é" is two bytes: the one that would straddle byte 63 goes whole.
    std::string accented = std::string(62, 'x') + "\u00e9";
    EXPECT_EQ(CrewService::advertisedName(accented), std::string(62, 'x'));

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
    ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == 2; }, patience));
    ASSERT_TRUE(waitUntil([&] { return station->chat().messages().size() == 2; }, patience));
    EXPECT_EQ(station->chat().unreadCount(), 0);

    station->send("Mic dead: VARNOCK", true, QuickAlert::micDead, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return primary->chat().messages().size() == 2; }, patience));
    EXPECT_EQ(primary->chat().urgentFlashCount(), 1);
    ChatMessage alert = primary->chat().pendingUrgent().front();
    EXPECT_EQ(alert.alert, QuickAlert::micDead);

    primary->acknowledge(alert.id);
    primary->acknowledge(alert.id);
    EXPECT_TRUE(primary->chat().pendingUrgent().empty());
    ASSERT_TRUE(waitUntil([&] { return !station->chat().messages().back().acknowledgedBy.empty(); }, patience));
    EXPECT_EQ(station->chat().messages().back().acknowledgedBy, (std::vector<std::string>{"FOH"}));
    EXPECT_EQ(primary->chat().messages().size(), 2u);
}

// A primary and a secondary that both take the computer's name: neither takes the other
// into its crew and both say so; renamed, they link and each one's urgent alert stands on the
// other as pending.
TEST_F(CrewLinkTest, TwoStationsOfOneNameStayApartUntilOneIsRenamed)
{
    auto primary = link();
    primary->configure(CrewRole::primary, "", "");
    auto station = link();
    station->configure(CrewRole::secondary, " ", "");
    ASSERT_EQ(station->stationName(), primary->stationName());
    advertise(primary->stationName(), primary->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return primary->nameClash() && station->nameClash(); }, patience));
    EXPECT_EQ(primary->nameClash(), "Sound Desk \"A\"");
    EXPECT_EQ(station->nameClash(), "Sound Desk \"A\"");
    EXPECT_EQ(primary->status(), CrewLinkStatus::sharing(0));
    EXPECT_EQ(primary->stations(), (StationNames{"Sound Desk \"A\""}));
    EXPECT_FALSE(station->isConnectedEnoughToSend());

    station->configure(CrewRole::secondary, "Stage", "");
    advertise(primary->stationName(), primary->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return station->status().kind == CrewLinkStatus::Kind::connected; }, patience));
    ASSERT_TRUE(waitUntil([&] { return !primary->nameClash() && primary->stations().size() == 2; }, patience));
    EXPECT_EQ(station->nameClash(), std::nullopt);

    primary->send("Places please", true, std::nullopt, std::nullopt);
    station->send("Mic dead", true, QuickAlert::micDead, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return station->chat().pendingUrgent().size() == 1; }, patience));
    ASSERT_TRUE(waitUntil([&] { return primary->chat().pendingUrgent().size() == 1; }, patience));
    EXPECT_EQ(station->chat().pendingUrgent().front().text, "Places please");
    EXPECT_EQ(primary->chat().pendingUrgent().front().text, "Mic dead");
    EXPECT_EQ(station->chat().urgentFlashCount(), 1);
    EXPECT_EQ(primary->chat().urgentFlashCount(), 1);
}

// A second secondary of a name the crew holds stays out, and both see the name twice, until
// the first one leaves: then it takes the name's place. Neither knocks the other off.
TEST_F(CrewLinkTest, ASecondSecondaryOfOneNameWaitsAndTakesOverWhenTheFirstLeaves)
{
    test::LogCapture log("Viruro.Crew");
    auto primary = link();
    primary->configure(CrewRole::primary, "FOH", "");
    auto first = link();
    first->configure(CrewRole::secondary, "Stage", "");
    advertise("FOH", primary->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == 2; }, patience));
    const MeasurementInterval interval = test::intervalWithSpectrum(94, 60);
    primary->share(interval);
    ASSERT_TRUE(waitUntil([&] { return first->isReceiving(); }, patience));

    auto second = link();
    second->configure(CrewRole::secondary, "Stage", "");
    advertise("FOH", primary->listeningPort());
    const StationNames twice{"FOH", "Stage", "Stage"};
    ASSERT_TRUE(waitUntil([&] { return second->nameClash() && first->stations() == twice; }, patience));
    EXPECT_EQ(second->nameClash(), "Stage");
    EXPECT_EQ(second->status(), CrewLinkStatus::connecting("FOH"));
    EXPECT_FALSE(second->isConnectedEnoughToSend());
    EXPECT_EQ(second->stations(), twice);
    EXPECT_EQ(primary->stations(), twice);
    EXPECT_EQ(primary->status(), CrewLinkStatus::sharing(1));
    EXPECT_EQ(primary->nameClash(), std::nullopt);
    // Each one's name stands among the others': the Crew tab warns on both.
    for (const CrewLink* station : {first.get(), second.get()})
        EXPECT_EQ(station->otherStations(), (StationNames{"FOH", "Stage"}));
    EXPECT_EQ(log.count("Kept a secondary out of the crew: another one is called Stage"), 1);

    // The first stays in: it mirrors, and its messages go through; the second's do not.
    primary->share(interval);
    first->send("Mic dead", true, QuickAlert::micDead, std::nullopt);
    second->send("Feedback", true, QuickAlert::feedback, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return intervals.size() == 2 && primary->chat().messages().size() == 1; }, patience));
    EXPECT_EQ(primary->chat().messages().front().text, "Mic dead");
    EXPECT_TRUE(first->isReceiving());
    EXPECT_EQ(first->nameClash(), std::nullopt);
    EXPECT_EQ(first->status(), CrewLinkStatus::connected("FOH"));
    EXPECT_EQ(primary->secondaryConnectionCount(), 2u);

    // Once the first leaves, the second takes its place at once.
    first->configure(CrewRole::standalone, "Stage", "");
    ASSERT_TRUE(waitUntil([&] { return second->status() == CrewLinkStatus::connected("FOH"); }, patience));
    EXPECT_EQ(second->nameClash(), std::nullopt);
    EXPECT_EQ(primary->stations(), (StationNames{"FOH", "Stage"}));
    ASSERT_TRUE(waitUntil([&] { return second->chat().messages().size() == 2; }, patience)) << "the history";
    primary->share(interval);
    EXPECT_TRUE(waitUntil([&] { return second->isReceiving(); }, patience));
}

namespace {

// What one station of a crew shows of it: whether it counts itself in, its level live and the
// intervals handed on to it.
struct Standing {
    bool in;
    bool receiving;
    bool gotIntervals;

    bool operator==(const Standing&) const = default;
};

Standing standing(const CrewLink& station, const std::vector<int>& received, std::size_t index)
{
    return {!station.nameClash() && station.status() == CrewLinkStatus::connected("FOH"), station.isReceiving(),
        received[index] > 0};
}

} // namespace

// Stations of one name wait for it while another holds it, and are taken in one at a time,
// the oldest first, as the one before leaves: the one taken in counts itself in, mirrors the
// primary and is heard, chat and Got It included, while those still waiting stay listed,
// keep the clash and show nothing as live.
TEST_F(CrewLinkTest, StationsOfOneNameAreTakenInOneAtATimeAsEachLeaves)
{
    const MeasurementInterval interval = test::intervalWithSpectrum(94, 60);
    for (const std::size_t count : {3u, 4u}) {
        SCOPED_TRACE(count);
        auto primary = link();
        primary->configure(CrewRole::primary, "FOH", "");
        std::vector<std::unique_ptr<CrewLink>> stage;
        std::vector<int> received(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            stage.push_back(link());
            stage.back()->onInterval = [&received, i](const MeasurementInterval&) { ++received[i]; };
            stage.back()->configure(CrewRole::secondary, "Stage", "");
            advertise("FOH", primary->listeningPort());
            // One at a time, so the order in which they wait is known.
            ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == i + 2; }, patience));
        }
        for (std::size_t holder = 0; holder < count; ++holder) {
            SCOPED_TRACE(holder);
            CrewLink& in = *stage[holder];
            StationNames listed{"FOH"};
            listed.insert(listed.end(), count - holder, "Stage");
            ASSERT_TRUE(waitUntil(
                [&] {
                    primary->share(interval);
                    return standing(in, received, holder) == Standing{true, true, true};
                },
                patience));
            EXPECT_EQ(primary->stations(), listed);
            EXPECT_EQ(primary->status(), CrewLinkStatus::sharing(1));
            EXPECT_TRUE(in.isConnectedEnoughToSend());
            for (std::size_t waiting = holder + 1; waiting < count; ++waiting) {
                ASSERT_TRUE(waitUntil([&] { return stage[waiting]->stations() == listed; }, patience));
                EXPECT_EQ(standing(*stage[waiting], received, waiting), (Standing{false, false, false})) << waiting;
                EXPECT_EQ(stage[waiting]->nameClash(), "Stage");
                EXPECT_EQ(stage[waiting]->status(), CrewLinkStatus::connecting("FOH"));
                EXPECT_FALSE(stage[waiting]->isConnectedEnoughToSend());
            }

            // Heard: its alert reaches the primary, and its Got It too; those waiting send nothing.
            const std::string round = std::to_string(holder);
            for (std::size_t waiting = holder + 1; waiting < count; ++waiting)
                stage[waiting]->send("Feedback from a waiting station", true, QuickAlert::feedback, std::nullopt);
            in.send("Mic dead " + round, true, QuickAlert::micDead, std::nullopt);
            primary->send("Places " + round, true, std::nullopt, std::nullopt);
            ASSERT_TRUE(waitUntil([&] { return !in.chat().pendingUrgent().empty(); }, patience));
            const ChatMessage places = in.chat().pendingUrgent().back();
            EXPECT_EQ(places.text, "Places " + round);
            in.acknowledge(places.id);
            ASSERT_TRUE(waitUntil(
                [&] {
                    const std::vector<ChatMessage>& messages = primary->chat().messages();
                    return std::any_of(messages.begin(), messages.end(), [&](const ChatMessage& message) {
                        return message.id == places.id && message.acknowledgedBy == std::vector<std::string>{"Stage"};
                    });
                },
                patience));
            ASSERT_TRUE(waitUntil(
                [&] { return primary->chat().messages().size() == 2 * (holder + 1); }, patience));
            for (const ChatMessage& message : primary->chat().messages())
                EXPECT_NE(message.text, "Feedback from a waiting station");

            in.configure(CrewRole::standalone, "Stage", "");
        }
        EXPECT_TRUE(waitUntil([&] { return primary->stations() == StationNames{"FOH"}; }, patience));
    }
}

// A station that comes back while the primary still holds its old connection waits for its
// name behind another station of the name that waited before it, and is taken in once that
// one leaves too.
TEST_F(CrewLinkTest, AStationBackWhileItsOldConnectionIsOpenWaitsItsTurn)
{
    const MeasurementInterval interval = test::intervalWithSpectrum(94, 60);
    auto primary = link();
    primary->configure(CrewRole::primary, "FOH", "");
    // The old connection, which the primary has not yet seen close.
    auto old = test::FakeCrewPeer::connectTo(primary->listeningPort());
    ASSERT_TRUE(old->waitForMessages(3)) << "the roster, hello and history";
    old->hello("Stage", CrewRole::secondary);
    ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == 2; }, patience));
    std::vector<int> received(2, 0);
    std::vector<std::unique_ptr<CrewLink>> stage;
    for (std::size_t i = 0; i < 2; ++i) {
        stage.push_back(link());
        stage.back()->onInterval = [&received, i](const MeasurementInterval&) { ++received[i]; };
        stage.back()->configure(CrewRole::secondary, "Stage", "");
        advertise("FOH", primary->listeningPort());
        ASSERT_TRUE(waitUntil([&] { return primary->stations().size() == i + 3; }, patience));
    }
    CrewLink& other = *stage[0];
    CrewLink& back = *stage[1];
    ASSERT_TRUE(waitUntil([&] { return other.nameClash() && back.nameClash(); }, patience));

    old->close();
    ASSERT_TRUE(waitUntil(
        [&] {
            primary->share(interval);
            return standing(other, received, 0) == Standing{true, true, true};
        },
        patience));
    ASSERT_TRUE(waitUntil([&] { return back.stations() == StationNames{"FOH", "Stage", "Stage"}; }, patience));
    EXPECT_EQ(standing(back, received, 1), (Standing{false, false, false}));
    EXPECT_EQ(back.nameClash(), "Stage");

    other.configure(CrewRole::standalone, "Stage", "");
    EXPECT_TRUE(waitUntil(
        [&] {
            primary->share(interval);
            return standing(back, received, 1) == Standing{true, true, true};
        },
        patience));
    EXPECT_EQ(primary->stations(), (StationNames{"FOH", "Stage"}));
}

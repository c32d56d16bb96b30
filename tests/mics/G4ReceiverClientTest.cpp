/*
 * Exercises a G4ReceiverClient against a FakeG4Receiver over loopback UDP, with a ManualClock so
 * that silence limits are crossed only when a test advances time. The fixture's SetUp makes the
 * fake listen first, then each test calls makeClient and start. Every report and reachability
 * change lands in vectors through the client's callbacks, and the tests check those vectors
 * against the commands the fake counted. settle() lets in-flight datagrams land before a test
 * sends its own.
 */
#include <memory>
#include <vector>

#include <QUdpSocket>

#include <gtest/gtest.h>

#include "MicsTestSupport.h"
#include "common/Clock.h"
#include "fakes/FakeG4Receiver.h"
#include "mics/G4ReceiverClient.h"

using namespace viruro;
using namespace viruro::test;
using namespace std::chrono_literals;
using viruro::test::FakeG4Receiver;

namespace {

// A UDP port nobody uses right now.
quint16 freePort()
{
    // Binding port 0 lets the system pick a free port; the probe closes on return, so the port is
    // free again but not reserved.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

class G4ReceiverClientTest : public ::testing::Test {
protected:
    // The fake must listen before makeClient, which reads fake.port() when no remote port is
    // given.
    void SetUp() override { ASSERT_TRUE(fake.listen()); }

    void makeClient(const std::string& label = "Rack A", quint16 remotePort = 0)
    {
        G4ClientTiming timing;
        timing.tickInterval = 10ms;
        // renewalTicks is read here, so a test must set it before calling makeClient, as the
        // renewal and refusal tests do.
        timing.pushRenewalTicks = renewalTicks;
        timing.restartDelay = 30ms;
        MicReceiver receiver{Uuid::random(), MicReceiver::Kind::g4, "127.0.0.1", label};
        client = std::make_unique<G4ReceiverClient>(
            receiver, clock, timing, G4Ports{localPort, remotePort ? remotePort : fake.port()});
        client->onReport = [this](const MicChannelReport& report) { reports.push_back(report); };
        client->onReachabilityChange = [this](bool reachable, const std::string& name) {
            reachability.push_back({reachable, name});
        };
    }


    // Runs the event loop until no report has come for 100 ms: what the fake had in flight
    // has landed.
    void settle()
    {
        // Starting at the largest size_t forces one pass; the loop ends after a 100 ms run that
        // adds no report, e.g. 3 → 4 reports runs again, 4 → 4 stops.
        std::size_t seen = ~std::size_t{0};
        while (seen != reports.size()) {
            seen = reports.size();
            runEventLoop(100ms);
        }
    }

    // With the default 1000 ticks the only push requests counted come from starts and
    // resubscriptions.
    int renewalTicks = 1000;
    // Chosen when the fixture is built, before any client exists; tests check that the fake sees
    // the client sending from it.
    quint16 localPort = freePort();
    ManualClock clock;
    FakeG4Receiver fake;
    std::vector<MicChannelReport> reports;
    std::vector<Reachability> reachability;
    std::unique_ptr<G4ReceiverClient> client;
};

} // namespace

TEST_F(G4ReceiverClientTest, ReportsTheChannelAfterEveryUnderstoodDatagram)
{
    // With no name from the fake, the first report falls back to the client's label.
    fake.name = "";
    makeClient("Rack A");
    client->start();
    client->start(); // one socket, one subscription
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(fake.count("Name\r"), 1);
    EXPECT_EQ(fake.count("Push 60 500 7\r"), 1);
    EXPECT_EQ(fake.clientPort(), localPort);
    EXPECT_EQ(reachability, (std::vector<Reachability>{{true, "Rack A"}}));
    EXPECT_EQ(reports.front().key, client->receiver().key() + "#1");
    EXPECT_EQ(reports.front().name, "Rack A"); // no name yet: the label

    fake.silent = true; // nothing but what the test sends
    settle();
    // The expected name shows that runs of spaces between words come out as one.
    fake.send("Name  Lead  Vox\r");
    ASSERT_TRUE(waitFor([&] { return reports.back().name == "Lead Vox"; }));
    fake.send("RF -60 0 1\rMsg RF_Mute Low_Battery\r");
    ASSERT_TRUE(waitFor([&] { return reports.back().lowBattery; }));
    EXPECT_FALSE(reports.back().hasSignal);
    std::size_t seen = reports.size();
    fake.send("Push 60 500 7\r"); // an echo changes nothing but is still heard
    ASSERT_TRUE(waitFor([&] { return reports.size() == seen + 1; }));
    // The echo adds one report, identical to the one before it.
    EXPECT_EQ(reports.back(), reports[seen - 1]);
    fake.send("Nonsense 1 2\r");
    fake.send("\xC3\xA9 Name x\r"); // not ASCII
    fake.send("RF 1\r");
    ASSERT_TRUE(waitFor([&] { return reports.size() == seen + 2; }));
    // After the three datagrams above, reachability still holds only its first entry.
    EXPECT_EQ(reachability.size(), 1u);
}

TEST_F(G4ReceiverClientTest, SilenceBeyondTheLimitIsReportedOnceAndResubscribes)
{
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return client->isReachable(); }));
    fake.silent = true;
    settle();
    clock.advance(Seconds(5.0));
    runEventLoop(50ms);
    // The silence limit is strict: 5 s of silence keeps the receiver reachable, 6 s does not.
    EXPECT_TRUE(client->isReachable()); // exactly 5 s is not more than 5 s
    clock.advance(Seconds(1.0));
    ASSERT_TRUE(waitFor([&] { return !client->isReachable(); }));
    EXPECT_EQ(reachability.back(), (Reachability{false, "Lead Vox"}));
    // Going unreachable sends the name request and the push request once more.
    EXPECT_EQ(fake.count("Name\r"), 2);
    EXPECT_EQ(fake.count("Push 60 500 7\r"), 2);
    runEventLoop(50ms);
    // Further ticks while silent add no second offline entry.
    EXPECT_EQ(reachability.size(), 2u);

    fake.silent = false;
    fake.send("Name Lead Vox\r");
    ASSERT_TRUE(waitFor([&] { return client->isReachable(); }));
    // The first datagram after the silence makes the receiver reachable again, a third entry.
    EXPECT_EQ(reachability.size(), 3u);
}

TEST_F(G4ReceiverClientTest, RenewsThePushRequestOnEveryRenewalTickWhetherAnsweredOrNot)
{
    renewalTicks = 3;
    fake.silent = true;
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return fake.count("Push 60 500 7\r") >= 4; }));
    // Each renewal sends the name request along with the push request, answered or not.
    EXPECT_EQ(fake.count("Name\r"), fake.count("Push 60 500 7\r"));
    EXPECT_TRUE(reachability.empty());
}

TEST_F(G4ReceiverClientTest, StopEndsThePushesAndTheCallbacks)
{
    makeClient();
    client->stop(); // nothing open: only the tick stops
    client->start();
    ASSERT_TRUE(waitFor([&] { return fake.isPushing() && client->isReachable(); }));
    client->stop();
    // Stopping sends the zero push request exactly once.
    ASSERT_TRUE(waitFor([&] { return fake.count("Push 0 0 0\r") == 1; }));
    EXPECT_FALSE(fake.isPushing());
    std::size_t seen = reports.size();
    // Clock time well past the silence limit after stop produces neither reports nor an offline
    // change.
    clock.advance(Seconds(60));
    runEventLoop(50ms);
    EXPECT_EQ(reports.size(), seen);
    EXPECT_EQ(reachability.size(), 1u);
}

TEST_F(G4ReceiverClientTest, DatagramsFromAnyOtherSenderAreIgnored)
{
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return client->isReachable(); }));
    fake.silent = true;
    settle();
    std::size_t seen = reports.size();
    QUdpSocket stranger;
    stranger.bind(QHostAddress::LocalHost, 0);
    for (int i = 0; i < 5; ++i)
        stranger.writeDatagram("RF 10\rMsg RF_Mute\r", QHostAddress::LocalHost, localPort);
    runEventLoop(100ms);
    EXPECT_EQ(reports.size(), seen);
    fake.send("Msg RF_Mute\r");
    ASSERT_TRUE(waitFor([&] { return reports.size() == seen + 1; }));
}

TEST_F(G4ReceiverClientTest, ATakenReceiverPortBeforeTheReceiverWasHeardMovesToASystemPort)
{
    QUdpSocket squatter;
    // Taking the receiver port exclusively forces the client onto a system-chosen port, which the
    // fake then sees.
    ASSERT_TRUE(squatter.bind(QHostAddress::AnyIPv4, localPort, QAbstractSocket::DontShareAddress));
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return client->isReachable(); }));
    EXPECT_FALSE(client->bindsLocalPort());
    ASSERT_TRUE(fake.clientPort());
    EXPECT_NE(*fake.clientPort(), localPort);
}

TEST_F(G4ReceiverClientTest, AReceiverThatRefusesIsSilentAndKeepsTheReceiverPort)
{
    renewalTicks = 2;
    quint16 closedPort = freePort();
    makeClient("Rack A", closedPort);
    client->start();
    // Each request draws an ICMP port-unreachable, which the connected socket reports.
    runEventLoop(150ms);
    // Refusals do not move the client off its receiver port.
    EXPECT_TRUE(client->bindsLocalPort());
    EXPECT_TRUE(reachability.empty());

    FakeG4Receiver late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, closedPort));
    ASSERT_TRUE(waitFor([&] { return client->isReachable(); }));
    // Once something listens on the refused port, the client reaches it from the original local
    // port.
    EXPECT_EQ(late.clientPort(), localPort);
}

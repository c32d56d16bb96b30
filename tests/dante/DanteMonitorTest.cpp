/*
 * Drives the Dante monitor through a fake service discovery and a manual clock. The test decides
 * exactly when browsers and resolvers report, and event dates equal clock.now() unless the clock
 * is advanced. Retry delays and the rediscovery window still run on real timers, so those cases
 * wait on the event loop with short timings. Events are logged newest first, and the checks follow
 * that order.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "dante/DanteMonitor.h"
#include "fakes/FakeDnsSd.h"
#include "EventLoopWait.h"
#include "LogCapture.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;
using Change = DnsSdBrowser::Change;
using Kind = DanteEvent::Kind;

class DanteMonitorTest : public ::testing::Test {
protected:
    // at() throws if the name is not in the roster, failing the test rather than reading a missing
    // device.
    const DanteDevice& device(const std::string& name) const { return monitor.roster().devices().at(name); }
    test::FakeDnsSd::Resolver* resolver(const std::string& name) const
    {
        auto found = dnsSd.resolvers(name);
        // Gives nullptr unless exactly one resolver is open for the name, so a duplicate resolver
        // turns the next call through it into a failure.
        return found.size() == 1 ? found.front() : nullptr;
    }
    std::vector<Kind> kinds() const
    {
        std::vector<Kind> out;
        for (const auto& event : monitor.events())
            out.push_back(event.kind);
        return out;
    }

    test::FakeDnsSd dnsSd;
    ManualClock clock;
    // 30 ms retries and a 60 ms window keep the timer-driven cases short; waits of 90 ms cover
    // three retry delays.
    DanteMonitor monitor{dnsSd, clock, {.retryDelay = 30ms, .resolveRetryDelay = 30ms, .rediscoveryWindow = 60ms}};
    QSignalSpy rosterChanges{&monitor, &DanteMonitor::rosterChanged};
    QSignalSpy runningChanges{&monitor, &DanteMonitor::isRunningChanged};
};

TEST_F(DanteMonitorTest, StartsOneBrowserAndTellsOnlyRealChangesOfRunning)
{
    monitor.stop();
    // A stop while already stopped must not emit isRunningChanged.
    EXPECT_EQ(runningChanges.count(), 0) << "stopping while stopped is no change";

    monitor.start();
    // Enabling while already running must not open a second browser.
    monitor.setEnabled(true);
    EXPECT_EQ(dnsSd.browsersMade(), 1);
    ASSERT_NE(dnsSd.browser(), nullptr);
    EXPECT_EQ(dnsSd.browser()->type, "_netaudio-arc._udp");
    EXPECT_EQ(dnsSd.browser()->domain, "local");
    EXPECT_TRUE(monitor.isRunning());

    // Disabling and then stopping produce a single change to not running.
    monitor.setEnabled(false);
    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(dnsSd.browser(), nullptr);
    ASSERT_EQ(runningChanges.count(), 2);
    EXPECT_TRUE(runningChanges[0][0].toBool());
    EXPECT_FALSE(runningChanges[1][0].toBool());
}

TEST_F(DanteMonitorTest, AnAdvertisedDeviceIsListedAndResolvedThroughOneResolver)
{
    monitor.start();
    dnsSd.browser()->add("Amp-Rack-L");
    EXPECT_EQ(dnsSd.resolversMade(), 1);
    ASSERT_EQ(monitor.devices().size(), 1u);
    EXPECT_TRUE(device("Amp-Rack-L").isOnline);
    // A newly added device is online at once, but has no address until its resolution reports.
    EXPECT_FALSE(device("Amp-Rack-L").address);

    // The clock moves 2 s before the resolution, yet lastChange still equals firstSeen, so filling
    // in details does not count as a change.
    clock.advance(Seconds(2));
    resolver("Amp-Rack-L")->resolve("192.168.1.24", {{"model", "D80"}, {"mf", "d&b audiotechnik"}, {"router_vers", "4.2.1"}});
    const DanteDevice& amp = device("Amp-Rack-L");
    EXPECT_EQ(amp.address, "192.168.1.24");
    EXPECT_EQ(amp.model, "D80");
    EXPECT_EQ(amp.manufacturer, "d&b audiotechnik");
    EXPECT_EQ(amp.firmware, "4.2.1");
    EXPECT_EQ(amp.lastChange, amp.firstSeen);
    EXPECT_TRUE(monitor.events().empty());
    // Two roster changes: one for the device appearing, one for its resolution.
    EXPECT_EQ(rosterChanges.count(), 2);
}

TEST_F(DanteMonitorTest, ANewResolutionReplacesTheAddressAndTheDetailsItCarries)
{
    monitor.start();
    dnsSd.browser()->add("Desk");
    resolver("Desk")->resolve("192.168.1.20", {{"model", "SQ-7"}});
    // An empty model keeps the earlier SQ-7, a new key adds firmware, and the address is replaced,
    // all through the same resolver.
    resolver("Desk")->resolve("10.0.0.20", {{"model", ""}, {"router_vers", "4.2.2"}});
    EXPECT_EQ(device("Desk").address, "10.0.0.20");
    EXPECT_EQ(device("Desk").model, "SQ-7");
    EXPECT_EQ(device("Desk").firmware, "4.2.2");
    EXPECT_EQ(dnsSd.resolversMade(), 1);
    EXPECT_TRUE(monitor.events().empty()) << "a change is neither a dropout nor a return";
}

TEST_F(DanteMonitorTest, TheDetailsShowAsSoonAsTheTxtRecordIsKnownAndTheAddressFollows)
{
    monitor.start();
    dnsSd.browser()->add("Wall-Box");
    // resolveTxt reports only the TXT record, so the details are filled while the address stays
    // empty.
    resolver("Wall-Box")->resolveTxt({{"model", "DX32"}, {"mf", "Allen & Heath"}, {"router_vers", "4.2.1"}});
    EXPECT_EQ(device("Wall-Box").model, "DX32");
    EXPECT_EQ(device("Wall-Box").manufacturer, "Allen & Heath");
    EXPECT_EQ(device("Wall-Box").firmware, "4.2.1");
    EXPECT_FALSE(device("Wall-Box").address) << "the host name is no address";

    // A later resolution without router_vers keeps the firmware already known.
    resolver("Wall-Box")->resolve("192.168.1.30", {{"model", "DX32"}});
    EXPECT_EQ(device("Wall-Box").address, "192.168.1.30");
    EXPECT_EQ(device("Wall-Box").firmware, "4.2.1");
    // A failed resolution takes neither the details nor the address.
    resolver("Wall-Box")->fail();
    EXPECT_EQ(device("Wall-Box").model, "DX32");
    EXPECT_EQ(device("Wall-Box").address, "192.168.1.30");
}

TEST_F(DanteMonitorTest, TheAddressTextDropsAnIPv6ZoneAndFallsBackToTheHostName)
{
    struct Case {
        std::optional<std::string> address;
        std::string expected;
    };
    // A zone after % is cut off; a missing or empty address falls back to the host name given to
    // the resolver.
    const Case cases[] = {
        {"fe80::1%en0", "fe80::1"},
        {"fe80::1", "fe80::1"},
        {"192.168.1.21", "192.168.1.21"},
        {std::nullopt, "stage-box.local"},
        {"", "stage-box.local"},
    };
    monitor.start();
    dnsSd.browser()->add("Stage-Box");
    for (const auto& c : cases) {
        resolver("Stage-Box")->resolve({"stage-box.local", c.address, 4440, {}});
        EXPECT_EQ(device("Stage-Box").address, c.expected) << c.address.value_or("(none)");
    }
}

TEST_F(DanteMonitorTest, AWithdrawnDeviceDropsOutAndItsResolverCloses)
{
    monitor.start();
    dnsSd.browser()->add("Amp");
    clock.advance(Seconds(5));
    dnsSd.browser()->remove("Amp");
    EXPECT_FALSE(device("Amp").isOnline);
    // The device's lastChange becomes the time it was withdrawn, 5 s after it was added.
    EXPECT_EQ(device("Amp").lastChange, clock.now());
    EXPECT_EQ(kinds(), (std::vector{Kind::droppedOut}));
    EXPECT_TRUE(dnsSd.resolvers("Amp").empty());
    EXPECT_FALSE(device("Amp").address) << "a closed resolution leaves no address";

    dnsSd.browser()->add("Amp");
    // Adding the device again logs a return ahead of the earlier dropout and opens a fresh
    // resolver.
    EXPECT_EQ(kinds(), (std::vector{Kind::returned, Kind::droppedOut}));
    EXPECT_EQ(dnsSd.resolvers("Amp").size(), 1u);
}

TEST_F(DanteMonitorTest, OneBatchUsesOneTimeAndItsOrder)
{
    monitor.start();
    dnsSd.browser()->add("Amp");
    clock.advance(Seconds(1));
    // Both changes in one batch get the same date and are applied in order, so the device ends up
    // online with the return as the newest event.
    dnsSd.browser()->changes({{Change::Kind::removed, "Amp"}, {Change::Kind::added, "Amp"}});
    ASSERT_EQ(kinds(), (std::vector{Kind::returned, Kind::droppedOut}));
    EXPECT_EQ(monitor.events()[0].date, clock.now());
    EXPECT_EQ(monitor.events()[1].date, clock.now());
    EXPECT_TRUE(device("Amp").isOnline);
}

TEST_F(DanteMonitorTest, AFailedResolutionIsTriedAgainWhileTheDeviceStaysAdvertised)
{
    monitor.start();
    dnsSd.browser()->add("Amp");
    resolver("Amp")->resolve("192.168.1.24");
    // A failed resolution closes its resolver but keeps the address already reported.
    resolver("Amp")->fail();
    EXPECT_TRUE(dnsSd.resolvers("Amp").empty());
    EXPECT_EQ(device("Amp").address, "192.168.1.24") << "the address stays";

    // The daemon reports an advertised name once: only a timer can try again.
    dnsSd.browser()->add("Amp");
    EXPECT_TRUE(dnsSd.resolvers("Amp").empty()) << "no attempt before the pause is over";
    // After the 30 ms resolve retry delay, exactly one new resolver appears.
    ASSERT_TRUE(test::waitUntil([&] { return dnsSd.resolvers("Amp").size() == 1; }, viruro::test::patience));
    resolver("Amp")->fail();
    ASSERT_TRUE(test::waitUntil([&] { return dnsSd.resolvers("Amp").size() == 1; }, viruro::test::patience));
    // 90 ms spans three retry delays, yet only three resolvers exist in total: a new attempt waits
    // while one is open.
    test::runEventLoop(90ms);
    EXPECT_EQ(dnsSd.resolversMade(), 3) << "one attempt at a time";
    resolver("Amp")->resolve("192.168.1.25", {{"model", "D80"}});
    EXPECT_EQ(device("Amp").address, "192.168.1.25");
    EXPECT_EQ(device("Amp").model, "D80");

    // Withdrawn, or monitoring stopped, while the next attempt waits: it never comes.
    dnsSd.browser()->add("Box");
    resolver("Box")->fail();
    dnsSd.browser()->remove("Box");
    resolver("Amp")->fail();
    monitor.stop();
    test::runEventLoop(90ms);
    // Box's retry is dropped when Box is withdrawn, and Amp's when monitoring stops, so the count
    // is three for Amp plus one for Box.
    EXPECT_EQ(dnsSd.resolversMade(), 4);
}

TEST_F(DanteMonitorTest, DevicesThatVanishedWhileMonitoringWasOffDropOutSoonAfterItResumes)
{
    monitor.start();
    for (const char* name : {"A", "B", "C"})
        dnsSd.browser()->add(name);
    // B is withdrawn while browsing, so its dropout is logged before monitoring stops.
    dnsSd.browser()->remove("B");
    monitor.stop();
    EXPECT_TRUE(dnsSd.resolvers().empty());
    EXPECT_EQ(monitor.devices().size(), 3u) << "the roster outlives browsing";
    EXPECT_EQ(monitor.interruption(), std::nullopt) << "switched off is not interrupted";

    monitor.start();
    // ready starts the rediscovery window; A and B are reported again within it, and B's return is
    // logged.
    dnsSd.browser()->ready();
    dnsSd.browser()->add("A");
    dnsSd.browser()->add("B");
    EXPECT_EQ(kinds(), (std::vector{Kind::returned, Kind::droppedOut}));
    EXPECT_EQ(monitor.events()[0].device, "B");
    EXPECT_TRUE(device("C").isOnline) << "the daemon may not have answered for it yet";

    // C was never reported, so it drops out once the 60 ms window ends. The event's date is
    // clock.now() because the manual clock has not moved.
    ASSERT_TRUE(test::waitUntil([&] { return !device("C").isOnline; }, viruro::test::patience));
    EXPECT_EQ(kinds(), (std::vector{Kind::droppedOut, Kind::returned, Kind::droppedOut}));
    EXPECT_EQ(monitor.events()[0].device, "C");
    EXPECT_EQ(monitor.events()[0].date, clock.now());
    EXPECT_TRUE(device("A").isOnline);
    EXPECT_TRUE(device("B").isOnline);
    // Five resolvers: A, B and C at first, then A and B again after the restart.
    EXPECT_EQ(dnsSd.resolversMade(), 5);
}

TEST_F(DanteMonitorTest, WhileTheDaemonIsGoneTheRosterStaysAndIsMarkedInterrupted)
{
    QSignalSpy interruptions(&monitor, &DanteMonitor::interruptionChanged);
    monitor.start();
    dnsSd.browser()->ready();
    for (const char* name : {"A", "B", "C", "D"})
        dnsSd.browser()->add(name);
    dnsSd.browser()->remove("D");
    EXPECT_EQ(interruptions.count(), 0);

    // A browser failure marks the monitor interrupted with the failure's text, while the roster
    // and the log stay as they were.
    dnsSd.browser()->fail("Daemon connection failed");
    EXPECT_EQ(monitor.interruption(), "Daemon connection failed");
    const auto listed = monitor.devices();
    const auto events = monitor.events();
    // Retries that find no daemon keep it interrupted, and log nothing of the devices.
    ASSERT_TRUE(test::waitUntil([&] { return dnsSd.browsersMade() == 2; }, viruro::test::patience));
    dnsSd.browser()->fail("Daemon not running");
    EXPECT_EQ(monitor.interruption(), "Daemon not running");
    ASSERT_TRUE(test::waitUntil([&] { return dnsSd.browsersMade() == 3; }, viruro::test::patience));
    test::runEventLoop(90ms);
    EXPECT_EQ(monitor.interruption(), "Daemon not running") << "interrupted until the daemon answers";
    EXPECT_EQ(monitor.devices(), listed);
    EXPECT_EQ(monitor.events(), events);

    // The daemon is back, without B: B drops out once the daemon had time to report it.
    dnsSd.browser()->ready();
    // ready ends the interruption; A and C are reported, B is not, so B drops out when the window
    // ends.
    EXPECT_EQ(monitor.interruption(), std::nullopt);
    dnsSd.browser()->changes({{Change::Kind::added, "A"}, {Change::Kind::added, "C"}});
    ASSERT_TRUE(test::waitUntil([&] { return !device("B").isOnline; }, viruro::test::patience));
    // The offline devices are B, and D, which was withdrawn before the daemon failed.
    EXPECT_EQ(monitor.offlineDevices().size(), 2u);
    EXPECT_EQ(monitor.events().size(), events.size() + 1);
    EXPECT_EQ(monitor.events()[0].device, "B");
    // Three interruption changes: the first failure, the changed text, and the clearing on ready.
    EXPECT_EQ(interruptions.count(), 3);

    // Failing again within the window drops nobody; switching off or simulating ends it.
    dnsSd.browser()->fail();
    EXPECT_TRUE(monitor.interruption());
    monitor.stop();
    EXPECT_EQ(monitor.interruption(), std::nullopt);
    monitor.start();
    dnsSd.browser()->fail();
    monitor.simulate(DanteRoster());
    EXPECT_EQ(monitor.interruption(), std::nullopt);
}

TEST_F(DanteMonitorTest, SimulatingStopsBrowsingAndShowsExactlyTheGivenRoster)
{
    monitor.start();
    dnsSd.browser()->add("Local-Device");
    DanteRoster given;
    // The given roster holds one device that was seen and then lost, with its details kept.
    given.seen("Mirrored", {{"model", "DVS"}}, clock.now());
    given.lost("Mirrored", clock.now());
    auto changesBefore = rosterChanges.count();

    // Simulation closes the browser and every resolver, and replaces the roster with exactly the
    // given one in a single roster change.
    monitor.simulate(given);
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(dnsSd.browser(), nullptr);
    EXPECT_TRUE(dnsSd.resolvers().empty());
    EXPECT_EQ(monitor.roster(), given);
    EXPECT_EQ(rosterChanges.count(), changesBefore + 1);
}

TEST_F(DanteMonitorTest, RemovingOfflineDevicesNotifiesAndKeepsTheLog)
{
    monitor.start();
    dnsSd.browser()->add("Amp");
    dnsSd.browser()->remove("Amp");
    auto changesBefore = rosterChanges.count();
    // Removing offline devices empties the list of devices but keeps the dropout already logged.
    monitor.removeOfflineDevices();
    EXPECT_TRUE(monitor.devices().empty());
    EXPECT_EQ(monitor.events().size(), 1u);
    EXPECT_EQ(rosterChanges.count(), changesBefore + 1);
}

TEST_F(DanteMonitorTest, AFailedBrowserIsLoggedOnceAndRetriedUntilMonitoringStops)
{
    test::LogCapture log("Viruro.Dante");
    monitor.start();
    dnsSd.browser()->add("Amp");
    // The failure stops running but keeps the roster; after the retry delay a second browser
    // brings running back.
    dnsSd.browser()->fail("Daemon not running");
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_TRUE(device("Amp").isOnline) << "the roster keeps what it had";
    ASSERT_TRUE(test::waitUntil([&] { return dnsSd.browsersMade() == 2; }, test::patience));
    EXPECT_TRUE(monitor.isRunning());

    dnsSd.browser()->fail("Daemon not running");
    ASSERT_TRUE(test::waitUntil([&] { return dnsSd.browsersMade() == 3; }, test::patience));
    // The same failure text is logged once, although it came twice.
    EXPECT_EQ(log.count("Daemon not running"), 1);

    // Switched off, or replaced by a simulated roster, while a retry waits: it never runs.
    dnsSd.browser()->fail();
    // Stopping while a browser retry is pending cancels it, so no fourth browser appears within
    // four retry delays.
    monitor.stop();
    test::runEventLoop(120ms);
    EXPECT_EQ(dnsSd.browsersMade(), 3);

    monitor.start();
    dnsSd.browser()->fail();
    // Simulation likewise cancels the pending retry; the fourth browser came from start, not from
    // a retry.
    monitor.simulate(DanteRoster());
    test::runEventLoop(120ms);
    EXPECT_EQ(dnsSd.browsersMade(), 4);
    EXPECT_FALSE(monitor.isRunning());
}

} // namespace
} // namespace viruro

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "AvahiDaemon.h"
#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "LogCapture.h"
#include "PrivateAvahiDaemon.h"
#include "ServiceGuard.h"
#include "dante/DanteMonitor.h"
#include "network/AvahiDnsSd.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;
using Kind = DanteEvent::Kind;
constexpr auto deadline = 20s;

class DanteMonitorOnAvahi : public ::testing::Test {
protected:
    const DanteDevice* device(const std::string& name) const
    {
        auto it = monitor.roster().devices().find(name);
        return it == monitor.roster().devices().end() ? nullptr : &it->second;
    }
    bool resolved(const std::string& name) const { return device(name) && device(name)->address && device(name)->model; }

    AvahiDnsSd dnsSd;
    DanteMonitor monitor{dnsSd, AppClock::shared()};
};

TEST_F(DanteMonitorOnAvahi, FollowsDevicesThroughTheDaemon)
{
    VIRURO_REQUIRE_SERVICE(test::avahiDaemonAnswers(), "no Avahi daemon answers on the system bus");
    const QString type = DanteMonitor::serviceType;
    test::PublishedService amp("Amp-Rack-L", type, 4440, {"model=D80", "mf=d&b audiotechnik", "router_vers=4.2.1"});
    test::PublishedService box("Stage-Box-1", type, 4440, {"model_id=DX168", "manufacturer=Allen & Heath", "arcp_vers=4.1.0"});
    auto desk = dnsSd.publish("FOH-Desk", DanteMonitor::serviceType, 4440, {{"model", "SQ-7"}, {"mf", "Allen & Heath"}});
    monitor.start();

    ASSERT_TRUE(test::waitUntil([&] { return resolved("Amp-Rack-L") && resolved("Stage-Box-1") && resolved("FOH-Desk"); },
        deadline));
    EXPECT_EQ(*device("Amp-Rack-L"), (DanteDevice{"Amp-Rack-L", "D80", "d&b audiotechnik", "4.2.1", "127.0.0.1", true,
                                         device("Amp-Rack-L")->firstSeen, device("Amp-Rack-L")->firstSeen}));
    EXPECT_EQ(device("Stage-Box-1")->model, "DX168");
    EXPECT_EQ(device("Stage-Box-1")->manufacturer, "Allen & Heath");
    EXPECT_EQ(device("Stage-Box-1")->firmware, "4.1.0");
    EXPECT_TRUE(monitor.events().empty());

    // Power lost: the service goes, the device drops out.
    amp.kill();
    ASSERT_TRUE(test::waitUntil([&] { return !device("Amp-Rack-L")->isOnline; }, deadline));
    ASSERT_EQ(monitor.events().size(), 1u);
    EXPECT_EQ(monitor.events()[0].kind, Kind::droppedOut);
    EXPECT_EQ(monitor.events()[0].device, "Amp-Rack-L");
    EXPECT_EQ(monitor.offlineDevices().front().id, "Amp-Rack-L");
    EXPECT_EQ(monitor.devices().front().id, "Amp-Rack-L") << "offline devices are listed first";

    test::PublishedService ampAgain("Amp-Rack-L", type, 4440, {"model=D80", "mf=d&b audiotechnik", "router_vers=4.2.1"});
    ASSERT_TRUE(test::waitUntil([&] { return device("Amp-Rack-L")->isOnline; }, deadline));
    ASSERT_EQ(monitor.events().size(), 2u);
    EXPECT_EQ(monitor.events()[0].kind, Kind::returned);

    // A new TXT record is a change, neither a dropout nor a return.
    desk->setTxt({{"model", "SQ-6"}, {"mf", "Allen & Heath"}, {"router_vers", "4.2.2"}});
    ASSERT_TRUE(test::waitUntil([&] { return device("FOH-Desk")->firmware == "4.2.2"; }, deadline));
    EXPECT_EQ(device("FOH-Desk")->model, "SQ-6");
    EXPECT_TRUE(device("FOH-Desk")->isOnline);
    EXPECT_EQ(monitor.events().size(), 2u);
    EXPECT_TRUE(monitor.isRunning());
}

// Death-test children start afresh, so the bus address they read is the one set here.
TEST(DanteMonitorWithoutDaemon, LogsOnceKeepsRetryingAndRunsOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        test::EnvironmentScope noBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/viruro-no-bus");
        test::LogCapture log("Viruro.Dante");
        AvahiDnsSd dnsSd;
        DanteMonitor monitor(dnsSd, AppClock::shared(), {.retryDelay = 50ms});
        int starts = 0;
        QObject::connect(&monitor, &DanteMonitor::isRunningChanged, [&](bool running) { starts += running ? 1 : 0; });
        monitor.start();
        if (!test::waitUntil([&] { return starts >= 3 && !monitor.isRunning(); }, 10s))
            std::exit(2);
        std::exit(log.messages().size() == 1 ? 0 : 3);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// The daemon goes away (killed) while three devices are listed, one of them is withdrawn
// meanwhile, and the daemon comes back. Runs in a child process, the first in it to talk to a
// system bus, so that the bus is the test's own.
std::string followsTheDaemonAwayAndBack()
{
    test::PrivateAvahiDaemon daemon;
    if (!daemon.start())
        return "no daemon: " + daemon.problem().toStdString();
    test::EnvironmentScope bus("DBUS_SYSTEM_BUS_ADDRESS", daemon.busAddress().toUtf8().constData());
    const QString type = DanteMonitor::serviceType;
    const auto publish = [&](const QString& name) {
        return std::make_unique<test::PublishedService>(
            name, type, 4440, QStringList{"model=DX168", "mf=Allen & Heath"}, daemon.environment());
    };
    AvahiDnsSd dnsSd;
    DanteMonitor monitor(dnsSd, AppClock::shared(),
        {.retryDelay = 200ms, .resolveRetryDelay = 500ms, .rediscoveryWindow = 4s});
    const auto device = [&](const std::string& name) -> const DanteDevice* {
        auto it = monitor.roster().devices().find(name);
        return it == monitor.roster().devices().end() ? nullptr : &it->second;
    };
    const auto online = [&](const std::string& name) { return device(name) && device(name)->isOnline; };
    const auto resolved = [&](const std::string& name) { return online(name) && device(name)->address && device(name)->model; };

    auto amp = publish("Amp-Rack-L");
    auto box = publish("Stage-Box-1");
    auto desk = publish("FOH-Desk");
    monitor.start();
    if (!test::waitUntil([&] { return resolved("Amp-Rack-L") && resolved("Stage-Box-1") && resolved("FOH-Desk"); }, deadline))
        return "the devices were not resolved";

    daemon.kill();
    desk.reset(); // withdrawn while nobody could tell
    if (!test::waitUntil([&] { return monitor.interruption().has_value(); }, deadline))
        return "the daemon's loss was not noticed";
    test::runEventLoop(500ms);
    if (!online("Amp-Rack-L") || !online("Stage-Box-1") || !online("FOH-Desk") || !monitor.events().empty())
        return "the roster changed while the daemon was gone";

    if (!daemon.start())
        return "no daemon the second time: " + daemon.problem().toStdString();
    amp = publish("Amp-Rack-L");
    box = publish("Stage-Box-1");
    if (!test::waitUntil([&] { return !monitor.interruption(); }, deadline))
        return "browsing did not resume: " + monitor.interruption().value_or("");
    if (!test::waitUntil([&] { return device("FOH-Desk") && !device("FOH-Desk")->isOnline; }, deadline))
        return "the device withdrawn meanwhile stayed online";
    if (!online("Amp-Rack-L") || !online("Stage-Box-1"))
        return "a device still advertised dropped out";
    if (monitor.events().size() != 1 || monitor.events()[0].device != "FOH-Desk" || monitor.events()[0].kind != Kind::droppedOut)
        return "the log should hold one dropout, of FOH-Desk";
    if (!monitor.isRunning())
        return "not browsing";
    return {};
}

TEST(DanteMonitorOnItsOwnDaemon, DevicesWithdrawnWhileTheDaemonWasGoneDropOutWhenItReturns)
{
    const QString missing = test::PrivateAvahiDaemon::missing();
    VIRURO_REQUIRE_SERVICE(missing.isEmpty(), missing.toStdString());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        const std::string failure = followsTheDaemonAwayAndBack();
        if (!failure.empty()) {
            std::fprintf(stderr, "%s\n", failure.c_str());
            std::exit(1);
        }
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace viruro

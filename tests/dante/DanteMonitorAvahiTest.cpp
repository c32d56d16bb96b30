/*
 * Runs the Dante monitor against a real Avahi daemon. The system daemon covers the basic path of a
 * device being listed, dropping out, returning and changing its TXT record. A private daemon in a
 * child process covers the cases where the daemon dies, is unreachable or hangs. Devices reads the
 * roster by name, and OwnDaemon points DBUS_SYSTEM_BUS_ADDRESS at a private daemon before anything
 * talks to the bus. WatchedDnsSd wraps the real discovery to count resolutions and tell the test
 * of failures first. Each child scenario returns an empty string on success or a failure text, and
 * passes only by exiting with code zero.
 */
#include <csignal>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "AvahiDaemon.h"
#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "HungDaemonRun.h"
#include "TimerLateness.h"
#include "LogCapture.h"
#include "PrivateAvahiDaemon.h"
#include "ServiceGuard.h"
#include "dante/DanteMonitor.h"
#include "network/AvahiDnsSd.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;
using Kind = DanteEvent::Kind;
// A real daemon answers in its own time, so every wait on it gets a generous limit.
constexpr auto deadline = 20s;

// Reads the devices of a monitor's roster by name.
class Devices {
public:
    // Holds the monitor by reference and reads its roster afresh on every call, so it sees changes
    // the monitor makes later and must not outlive it.
    explicit Devices(const DanteMonitor& monitor) : monitor_(monitor) {}

    const DanteDevice* operator()(const std::string& name) const
    {
        auto it = monitor_.roster().devices().find(name);
        return it == monitor_.roster().devices().end() ? nullptr : &it->second;
    }
    bool online(const std::string& name) const { return (*this)(name) && (*this)(name)->isOnline; }
    // Counts as resolved once the device is online and has an address and a model; firmware is not
    // required.
    bool resolved(const std::string& name) const
    {
        return online(name) && (*this)(name)->address && (*this)(name)->model;
    }

private:
    const DanteMonitor& monitor_;
};

// An mDNS daemon of a child process's own, with the process's system bus pointed at it.
class OwnDaemon {
public:
    // Empty when it serves.
    std::string start()
    {
        // The bus variable is set only after the daemon serves, so a failed start leaves the
        // process's bus setting as it was.
        if (!daemon.start())
            return "no daemon: " + daemon.problem().toStdString();
        bus_.emplace("DBUS_SYSTEM_BUS_ADDRESS", daemon.busAddress().toUtf8().constData());
        return {};
    }
    // A Dante device advertised on it while the result lives.
    std::unique_ptr<test::PublishedService> publish(const QString& name,
        const QStringList& txt = {"model=DX168", "mf=Allen & Heath"}, const QString& host = {}) const
    {
        // Publishes through the private daemon's environment, so the service appears on that
        // daemon rather than the system one. A host argument advertises the service under that
        // host name instead of the default.
        return std::make_unique<test::PublishedService>(name, DanteMonitor::serviceType, 4440, txt,
            daemon.environment(), host);
    }

    test::PrivateAvahiDaemon daemon;

private:
    // Optional so the variable can be set later, in start, rather than when OwnDaemon is built.
    std::optional<test::EnvironmentScope> bus_;
};

class DanteMonitorOnAvahi : public ::testing::Test {
protected:
    AvahiDnsSd dnsSd;
    // Uses the application's shared clock, so the dates on devices are real times that the test
    // can only compare with each other.
    DanteMonitor monitor{dnsSd, AppClock::shared()};
    Devices device{monitor};
};

TEST_F(DanteMonitorOnAvahi, FollowsDevicesThroughTheDaemon)
{
    // The test is skipped, not failed, when no daemon answers on the system bus.
    VIRURO_REQUIRE_SERVICE(test::avahiDaemonAnswers(), "no Avahi daemon answers on the system bus");
    const QString type = DanteMonitor::serviceType;
    // The two helper-published devices use different TXT keys for the same details (model versus
    // model_id, mf versus manufacturer, router_vers versus arcp_vers), so both spellings must fill
    // the same fields. FOH-Desk is published through the same discovery object the monitor
    // browses.
    test::PublishedService amp("Amp-Rack-L", type, 4440, {"model=D80", "mf=d&b audiotechnik", "router_vers=4.2.1"});
    test::PublishedService box("Stage-Box-1", type, 4440, {"model_id=DX168", "manufacturer=Allen & Heath", "arcp_vers=4.1.0"});
    auto desk = dnsSd.publish("FOH-Desk", DanteMonitor::serviceType, 4440, {{"model", "SQ-7"}, {"mf", "Allen & Heath"}});
    monitor.start();

    ASSERT_TRUE(test::waitUntil(
        [&] { return device.resolved("Amp-Rack-L") && device.resolved("Stage-Box-1") && device.resolved("FOH-Desk"); },
        deadline));
    EXPECT_EQ(*device("Amp-Rack-L"), (DanteDevice{"Amp-Rack-L", "D80", "d&b audiotechnik", "4.2.1", "127.0.0.1", true,
                                         device("Amp-Rack-L")->firstSeen, device("Amp-Rack-L")->firstSeen}));
    EXPECT_EQ(device("Stage-Box-1")->model, "DX168");
    EXPECT_EQ(device("Stage-Box-1")->manufacturer, "Allen & Heath");
    EXPECT_EQ(device("Stage-Box-1")->firmware, "4.1.0");
    // First sightings and resolutions add nothing to the event log.
    EXPECT_TRUE(monitor.events().empty());

    // Power lost: the service goes, the device drops out.
    amp.kill();
    ASSERT_TRUE(test::waitUntil([&] { return !device("Amp-Rack-L")->isOnline; }, deadline));
    ASSERT_EQ(monitor.events().size(), 1u);
    EXPECT_EQ(monitor.events()[0].kind, Kind::droppedOut);
    EXPECT_EQ(monitor.events()[0].device, "Amp-Rack-L");
    EXPECT_EQ(monitor.offlineDevices().front().id, "Amp-Rack-L");
    // Once Amp-Rack-L is offline, it comes first both in the offline list and in the full device
    // list.
    EXPECT_EQ(monitor.devices().front().id, "Amp-Rack-L") << "offline devices are listed first";

    test::PublishedService ampAgain("Amp-Rack-L", type, 4440, {"model=D80", "mf=d&b audiotechnik", "router_vers=4.2.1"});
    ASSERT_TRUE(test::waitUntil([&] { return device("Amp-Rack-L")->isOnline; }, deadline));
    ASSERT_EQ(monitor.events().size(), 2u);
    // The log keeps the newest event first, so the return now sits before the dropout.
    EXPECT_EQ(monitor.events()[0].kind, Kind::returned);

    // A new TXT record is a change, neither a dropout nor a return.
    desk->setTxt({{"model", "SQ-6"}, {"mf", "Allen & Heath"}, {"router_vers", "4.2.2"}});
    // The TXT update reaches the monitor asynchronously, so the test waits on the new firmware
    // before checking the other fields.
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
        // The bus path does not exist, so every attempt to reach the daemon fails.
        test::EnvironmentScope noBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/viruro-no-bus");
        test::LogCapture log("Viruro.Dante");
        AvahiDnsSd dnsSd;
        // A 50 ms retry delay lets several attempts happen well within the patience limit.
        DanteMonitor monitor(dnsSd, AppClock::shared(), {.retryDelay = 50ms});
        int starts = 0;
        // Only transitions to running are counted, so three starts mean the first start plus at
        // least two retries.
        QObject::connect(&monitor, &DanteMonitor::isRunningChanged, [&](bool running) { starts += running ? 1 : 0; });
        monitor.start();
        // Exit codes tell the failures apart: 2 if the retries never came, 3 if the failure was
        // not logged exactly once across all attempts.
        if (!test::waitUntil([&] { return starts >= 3 && !monitor.isRunning(); }, viruro::test::patience))
            std::exit(2);
        std::exit(log.messages().size() == 1 ? 0 : 3);
    };
    // The empty pattern matches any output on stderr, so only the exit code decides the result.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// Once the daemon serves again after Amp-Rack-L, Stage-Box-1 and FOH-Desk were listed and
// FOH-Desk was withdrawn meanwhile: browsing resumes, FOH-Desk drops out and the others stay.
std::string onlyTheWithdrawnDeskDropsOut(const DanteMonitor& monitor)
{
    const Devices device(monitor);
    // Browsing has resumed once the interruption is cleared; until then, nothing can show that
    // FOH-Desk is gone.
    if (!test::waitUntil([&] { return !monitor.interruption(); }, deadline))
        return "browsing did not resume: " + monitor.interruption().value_or("");
    // FOH-Desk drops out only after the rediscovery window passes without the daemon reporting it.
    if (!test::waitUntil([&] { return device("FOH-Desk") && !device("FOH-Desk")->isOnline; }, deadline))
        return "the device withdrawn meanwhile stayed online";
    if (!device.online("Amp-Rack-L") || !device.online("Stage-Box-1"))
        return "a device still advertised dropped out";
    // No event was logged while the daemon was away, so exactly one dropout must be present now.
    if (monitor.events().size() != 1 || monitor.events()[0].device != "FOH-Desk"
        || monitor.events()[0].kind != Kind::droppedOut)
        return "the log should hold one dropout, of FOH-Desk";
    return {};
}

// The daemon goes away (killed) while three devices are listed, one of them is withdrawn
// meanwhile, and the daemon comes back. Runs in a child process, the first in it to talk to a
// system bus, so that the bus is the test's own.
std::string followsTheDaemonAwayAndBack()
{
    OwnDaemon own;
    if (auto problem = own.start(); !problem.empty())
        return problem;
    test::PrivateAvahiDaemon& daemon = own.daemon;
    AvahiDnsSd dnsSd;
    // With a 4 s rediscovery window, devices the daemon does not report within 4 s of browsing
    // resuming drop out.
    DanteMonitor monitor(dnsSd, AppClock::shared(),
        {.retryDelay = 200ms, .resolveRetryDelay = 500ms, .rediscoveryWindow = 4s});
    const Devices device(monitor);

    auto amp = own.publish("Amp-Rack-L");
    auto box = own.publish("Stage-Box-1");
    auto desk = own.publish("FOH-Desk");
    monitor.start();
    if (!test::waitUntil(
            [&] {
                return device.resolved("Amp-Rack-L") && device.resolved("Stage-Box-1") && device.resolved("FOH-Desk");
            },
            deadline))
        return "the devices were not resolved";

    daemon.kill();
    desk.reset(); // withdrawn while nobody could tell
    if (!test::waitUntil([&] { return monitor.interruption().has_value(); }, deadline))
        return "the daemon's loss was not noticed";
    // The event loop runs for half a second to give the monitor time to change the roster wrongly
    // while the daemon is gone.
    test::runEventLoop(500ms);
    if (!device.online("Amp-Rack-L") || !device.online("Stage-Box-1") || !device.online("FOH-Desk")
        || !monitor.events().empty())
        return "the roster changed while the daemon was gone";

    // The same daemon object is started again, so the bus address set by OwnDaemon stays valid.
    if (!daemon.start())
        return "no daemon the second time: " + daemon.problem().toStdString();
    // Replacing the publications made on the killed daemon advertises Amp-Rack-L and Stage-Box-1
    // again. FOH-Desk is deliberately not republished.
    amp = own.publish("Amp-Rack-L");
    box = own.publish("Stage-Box-1");
    if (auto failure = onlyTheWithdrawnDeskDropsOut(monitor); !failure.empty())
        return failure;
    if (!monitor.isRunning())
        return "not browsing";
    return {};
}

TEST(DanteMonitorOnItsOwnDaemon, DevicesWithdrawnWhileTheDaemonWasGoneDropOutWhenItReturns)
{
    // An empty text means everything needed for a private daemon is present; otherwise the test is
    // skipped with that text.
    const QString missing = test::PrivateAvahiDaemon::missing();
    VIRURO_REQUIRE_SERVICE(missing.isEmpty(), missing.toStdString());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in a child process so that the private bus is the first and only one it talks to. The
    // failure text goes to stderr before exit code 1, so it shows in the test output.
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

// Passes everything through to the real service discovery, and tells the test what the
// monitor's resolutions do before the monitor hears of it.
class WatchedDnsSd final : public DnsSd {
public:
    // Holds the wrapped discovery by reference, so the wrapped object must outlive this one and
    // every browser and resolver made through it.
    explicit WatchedDnsSd(DnsSd& inner) : inner_(inner) {}

    std::unique_ptr<DnsSdBrowser> browse(const std::string& type, const std::string& domain) override
    {
        return std::make_unique<Browser>(*this, inner_.browse(type, domain));
    }
    // Publishing passes straight through and is neither counted nor watched.
    std::unique_ptr<DnsSdPublisher> publish(const std::string& name, const std::string& type, std::uint16_t port,
        const TxtRecord& txt) override
    {
        return inner_.publish(name, type, port, txt);
    }

    // Called before the resolver's own onFailed, so the test can act, for example by pausing the
    // daemon, before the monitor hears of the failure.
    std::function<void(const std::string& name)> onResolutionFailed;
    // Counts calls to resolve per name, made or not; addressesReported counts onResolved callbacks
    // per name.
    std::map<std::string, int> resolutionsMade;
    std::map<std::string, int> addressesReported;

private:
    class Resolver final : public DnsSdResolver {
    public:
        Resolver(WatchedDnsSd& owner, const std::string& name, std::unique_ptr<DnsSdResolver> inner)
            : inner_(std::move(inner))
        {
            // The forwarding lambdas read the wrapper's callbacks when they fire, so the monitor
            // can set onTxt, onResolved and onFailed after construction. They capture this, and
            // the inner resolver that holds them is owned by this wrapper.
            inner_->onTxt = [this](const Resolution& resolution) {
                if (onTxt)
                    onTxt(resolution);
            };
            inner_->onResolved = [this, &owner, name](const Resolution& resolution) {
                ++owner.addressesReported[name];
                if (onResolved)
                    onResolved(resolution);
            };
            inner_->onFailed = [this, &owner, name](const std::string& error) {
                if (owner.onResolutionFailed)
                    owner.onResolutionFailed(name);
                if (onFailed)
                    onFailed(error);
            };
        }

    private:
        std::unique_ptr<DnsSdResolver> inner_;
    };

    class Browser final : public DnsSdBrowser {
    public:
        Browser(WatchedDnsSd& owner, std::unique_ptr<DnsSdBrowser> inner) : owner_(owner), inner_(std::move(inner))
        {
            // The browser forwards changes, readiness and failures unchanged; only resolve is
            // watched.
            inner_->onChanges = [this](const std::vector<Change>& batch) {
                if (onChanges)
                    onChanges(batch);
            };
            inner_->onReady = [this] {
                if (onReady)
                    onReady();
            };
            inner_->onFailed = [this](const std::string& error) {
                if (onFailed)
                    onFailed(error);
            };
        }
        std::unique_ptr<DnsSdResolver> resolve(const std::string& name) override
        {
            // Counts the attempt before asking the inner browser, so the count rises even if that
            // call is slow to return.
            ++owner_.resolutionsMade[name];
            return std::make_unique<Resolver>(owner_, name, inner_->resolve(name));
        }

    private:
        WatchedDnsSd& owner_;
        std::unique_ptr<DnsSdBrowser> inner_;
    };

    DnsSd& inner_;
};

// The daemon counts as not answering after 2 s without a reply, checked every 100 ms. This is
// short enough for a paused daemon to be noticed well within the deadline.
constexpr AvahiDnsSdTiming hungDaemonTiming{.unansweredAfter = 2s, .checkInterval = 100ms};
// The monitor retries a browser after 300 ms and a resolution after 500 ms, and waits 3 s for
// devices to be reported again after browsing resumes.
constexpr DanteMonitorTiming hungDaemonMonitorTiming{
    .retryDelay = 300ms, .resolveRetryDelay = 500ms, .rediscoveryWindow = 3s};
using test::lateLimit;
using test::runInOwnProcess;

// A device's resolution fails (its host has no address record) and the daemon hangs at that
// moment: the retry of that resolution, monitoring switched off and on, and the interruption
// all come while it hangs, and the window's thread never waits for it. Once the daemon goes
// on, so does monitoring; the device shows what its TXT record says all along.
std::string keepsTheWindowTurningWhileTheDaemonHangs(std::chrono::milliseconds& worst)
{
    OwnDaemon own;
    if (auto problem = own.start(); !problem.empty())
        return problem;
    test::PrivateAvahiDaemon& daemon = own.daemon;
    // The host name has no address record, so resolving an address for Wall-Box fails while its
    // TXT record is still known.
    auto wallBox = own.publish("Wall-Box", {"model=DX32", "mf=Allen & Heath", "router_vers=4.2.1"},
        QStringLiteral("viruro-no-such-host.local"));
    auto amp = own.publish("Amp-Rack-L", {"model=D80"});
    AvahiDnsSd avahi(hungDaemonTiming);
    WatchedDnsSd dnsSd(avahi);
    DanteMonitor monitor(dnsSd, AppClock::shared(), hungDaemonMonitorTiming);
    const Devices device(monitor);
    bool paused = false;
    // std::exchange ensures the daemon is paused only at Wall-Box's first failure; later failures
    // of it leave the daemon alone.
    dnsSd.onResolutionFailed = [&](const std::string& name) {
        if (name == "Wall-Box" && !std::exchange(paused, true))
            daemon.pause();
    };
    // Its firing counts as a failure, alongside the worst timer lateness, when judging whether the
    // window's thread waited.
    test::DaemonResumer resumer(daemon);
    // Records the worst lateness of the event loop's timers into worst, which the caller reads
    // after the scenario.
    test::TimerLateness lateness(worst);

    monitor.start();
    if (!test::waitUntil([&] { return paused; }, deadline))
        return "the resolution of a device whose host has no address did not fail";
    // A later count above this one shows the retry was issued while the daemon was paused.
    const int made = dnsSd.resolutionsMade["Wall-Box"];
    if (!test::waitUntil([&] { return dnsSd.resolutionsMade["Wall-Box"] > made; }, deadline))
        return "the failed resolution was not tried again";
    // Switching monitoring off and on while the daemon hangs must not block either.
    monitor.stop();
    monitor.start();
    const bool noticed = test::waitUntil([&] { return monitor.interruption() == "Daemon not answering"; }, deadline);
    // Lateness is checked before noticed, so a blocked window thread is reported even if the
    // interruption was also missed.
    if (lateness.worst() > lateLimit || resumer.fired())
        return "the window's thread waited on the hung daemon";
    if (!noticed)
        return "the hung daemon was not noticed: " + monitor.interruption().value_or("(running)");

    // The current count is taken as a baseline, so the wait below needs a new address report that
    // came after the daemon resumed.
    const int ampReports = dnsSd.addressesReported["Amp-Rack-L"];
    daemon.resume();
    if (!test::waitUntil([&] { return !monitor.interruption() && dnsSd.addressesReported["Amp-Rack-L"] > ampReports; },
            deadline))
        return "monitoring did not go on with the daemon: " + monitor.interruption().value_or("(running)");
    if (!monitor.isRunning() || !device("Amp-Rack-L")->isOnline || !device("Wall-Box")->isOnline)
        return "a device dropped out";
    const DanteDevice& shown = *device("Wall-Box");
    // The address must stay empty, since the host never resolves, while the details come from the
    // TXT record.
    if (shown.model != "DX32" || shown.manufacturer != "Allen & Heath" || shown.firmware != "4.2.1" || shown.address)
        return "a device whose address never resolves does not show what its TXT record says";
    if (lateness.worst() > lateLimit)
        return "the window's thread waited on the daemon";
    return {};
}

TEST(DanteMonitorOnAHungDaemon, TheWindowsThreadNeverWaitsForIt)
{
    // Runs the scenario in a child process and receives its worst timer lateness through the
    // reference.
    runInOwnProcess(keepsTheWindowTurningWhileTheDaemonHangs);
}

// The daemon hangs while three devices are listed, and one is withdrawn meanwhile: the monitor
// says it is interrupted, keeps the roster as it was, and once the daemon answers again the
// withdrawn device drops out.
std::string noticesADaemonThatStopsAnswering(std::chrono::milliseconds& worst)
{
    OwnDaemon own;
    if (auto problem = own.start(); !problem.empty())
        return problem;
    test::PrivateAvahiDaemon& daemon = own.daemon;
    auto amp = own.publish("Amp-Rack-L");
    auto box = own.publish("Stage-Box-1");
    auto desk = own.publish("FOH-Desk");
    AvahiDnsSd dnsSd(hungDaemonTiming);
    DanteMonitor monitor(dnsSd, AppClock::shared(), hungDaemonMonitorTiming);
    const Devices device(monitor);
    test::DaemonResumer resumer(daemon);
    test::TimerLateness lateness(worst);

    monitor.start();
    if (!test::waitUntil(
            [&] {
                return device.resolved("Amp-Rack-L") && device.resolved("Stage-Box-1") && device.resolved("FOH-Desk");
            },
            deadline))
        return "the devices were not resolved";
    // Pausing, unlike killing, leaves the daemon's process alive but unanswering, so the loss is
    // found only by the timeout in hungDaemonTiming.
    daemon.pause();
    desk.reset(); // withdrawn while nobody can tell
    if (!test::waitUntil([&] { return monitor.interruption().has_value(); }, deadline))
        return "the daemon that stopped answering was not noticed";
    // A paused daemon must be reported by the timeout's own text, not by a connection failure.
    if (monitor.interruption() != "Daemon not answering")
        return "the interruption names another cause: " + *monitor.interruption();
    if (!device.online("Amp-Rack-L") || !device.online("Stage-Box-1") || !device.online("FOH-Desk")
        || !monitor.events().empty())
        return "the roster changed while the daemon did not answer";

    daemon.resume();
    if (auto failure = onlyTheWithdrawnDeskDropsOut(monitor); !failure.empty())
        return failure;
    if (lateness.worst() > lateLimit || resumer.fired())
        return "the window's thread waited on the daemon";
    return {};
}

TEST(DanteMonitorOnAHungDaemon, ADaemonThatStopsAnsweringInterruptsMonitoringUntilItAnswers)
{
    runInOwnProcess(noticesADaemonThatStopsAnswering);
}

} // namespace
} // namespace viruro

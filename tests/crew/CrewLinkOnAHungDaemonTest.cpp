#include <gtest/gtest.h>

#include <string>

#include "common/Clock.h"
#include "crew/CrewLink.h"
#include "network/AvahiDnsSd.h"
#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "HungDaemonRun.h"
#include "PrivateAvahiDaemon.h"
#include "TimerLateness.h"

using namespace viruro;
using namespace std::chrono_literals;

namespace {

// A primary begins to advertise and a secondary to browse while the mDNS daemon hangs: neither
// holds the window's thread, and once the daemon goes on the secondary finds the primary and
// links to it.
std::string findsThePrimaryOnceTheDaemonGoesOn(std::chrono::milliseconds& worst)
{
    test::PrivateAvahiDaemon daemon;
    if (!daemon.start())
        return "no daemon: " + daemon.problem().toStdString();
    test::EnvironmentScope bus("DBUS_SYSTEM_BUS_ADDRESS", daemon.busAddress().toUtf8().constData());
    AvahiDnsSd dnsSd({.unansweredAfter = 2s, .checkInterval = 100ms});
    CrewLinkOptions options;
    options.restartDelay = 300ms;
    options.reconnectDelay = 300ms;
    CrewLink primary(dnsSd, AppClock::shared(), options);
    CrewLink secondary(dnsSd, AppClock::shared(), options);
    test::DaemonResumer resumer(daemon);
    test::TimerLateness lateness(worst);

    daemon.pause();
    primary.configure(CrewRole::primary, "FOH", "");
    secondary.configure(CrewRole::secondary, "Stage", "");
    // Long enough for the secondary's browser to be given up as unanswered and made again.
    test::runEventLoop(3s);
    if (lateness.worst() > test::lateLimit || resumer.fired())
        return "the window's thread waited on the hung daemon";

    daemon.resume();
    if (!test::waitUntil([&] { return secondary.status() == CrewLinkStatus::connected("FOH"); }, 20s))
        return "the secondary did not link to the primary once the daemon went on";
    if (!test::waitUntil([&] { return primary.status() == CrewLinkStatus::sharing(1); }, 20s))
        return "the primary does not count the secondary";
    if (lateness.worst() > test::lateLimit)
        return "the window's thread waited on the daemon";
    return {};
}

TEST(CrewLinkOnAHungDaemon, AdvertisingAndBrowsingNeverHoldTheWindowsThread)
{
    test::runInOwnProcess(findsThePrimaryOnceTheDaemonGoesOn);
}

} // namespace

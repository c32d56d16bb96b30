#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <signal.h>
#include <unistd.h>

#include <QDir>

#include <gtest/gtest.h>

#include "PrivateAvahiDaemon.h"
#include "ServiceGuard.h"
#include "Watchdog.h"

namespace viruro::test {

// How late a test lets the window's thread be while an mDNS daemon of its own hangs. A call
// that waits on the hung daemon holds the thread until the daemon goes on or the call gives
// up after 25 s, so a limit far above an overloaded machine's scheduling delays still catches
// every one.
inline constexpr std::chrono::seconds lateLimit{15};

// Lets a paused daemon go on as it goes out of scope, and after `patience` in any case from a
// thread of its own, so that code that waits on the daemon on the window's thread fails the
// test in time instead of hanging it. Made after what talks to the daemon, so that it goes first.
class DaemonResumer {
public:
    explicit DaemonResumer(const PrivateAvahiDaemon& daemon, std::chrono::seconds patience = std::chrono::seconds(30))
        : pid_(daemon.pid()), watchdog_(patience, [pid = pid_] { ::kill(pid, SIGCONT); })
    {
    }
    ~DaemonResumer() { ::kill(pid_, SIGCONT); }
    DaemonResumer(const DaemonResumer&) = delete;
    DaemonResumer& operator=(const DaemonResumer&) = delete;

    // The patience ran out: something waited on the daemon for that long.
    bool fired() const { return watchdog_.fired(); }

private:
    pid_t pid_;
    Watchdog watchdog_;
};

// Runs `scenario` in a child process of its own, the first in it to talk to a system bus, so
// that the bus it uses is the one of the daemon it starts; passes when the scenario returns no
// failure. The scenario sets how late the window's thread was at most (TimerLateness), which
// the test prints and records as "worstLatenessMs". Skips (or, where the run promised its services, fails)
// when this machine cannot run a daemon of the test's own.
inline void runInOwnProcess(const std::function<std::string(std::chrono::milliseconds& worst)>& scenario)
{
    const QString missing = PrivateAvahiDaemon::missing();
    if (!missing.isEmpty()) {
        if (servicesRequired())
            FAIL() << "required service is missing: " << missing.toStdString();
        GTEST_SKIP() << missing.toStdString();
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs the test again from its start: the file is named after the parent.
    const auto latenessFile = [](pid_t parent) {
        return QDir::temp().filePath(QStringLiteral("viruro-lateness-%1").arg(parent)).toStdString();
    };
    const auto run = [&] {
        std::chrono::milliseconds worst{-1};
        const std::string failure = scenario(worst);
        std::ofstream(latenessFile(getppid())) << worst.count();
        if (!failure.empty()) {
            std::fprintf(stderr, "%s (the window's thread was at most %lld ms late)\n", failure.c_str(),
                static_cast<long long>(worst.count()));
            std::exit(1);
        }
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    long long worst = -1;
    std::ifstream(latenessFile(getpid())) >> worst;
    std::remove(latenessFile(getpid()).c_str());
    std::printf("The window's thread was at most %lld ms late.\n", worst);
    ::testing::Test::RecordProperty("worstLatenessMs", std::to_string(worst));
}

} // namespace viruro::test

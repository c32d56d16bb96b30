#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace viruro::test {

// How long a test waits for something that must happen: long enough for a loaded machine
// under the sanitizers (two runs of the suite beside a busy loop on every core took more than
// ten seconds to carry a receiver's four-megabyte stream), and the wait ends as soon as it has
// happened.
inline constexpr std::chrono::seconds patience{30};
// The same for Qt's waits, which count milliseconds in an int.
inline constexpr int patienceMilliseconds = static_cast<int>(std::chrono::milliseconds(patience).count());

// How long a test gives a program it starts to come up (and programs to find each other), or
// to end once told to: a loaded machine running the sanitizer builds can take tens of seconds
// for either. As above, the wait ends as soon as it is done.
inline constexpr std::chrono::seconds programPatience{150};
inline constexpr int programPatienceMilliseconds = static_cast<int>(std::chrono::milliseconds(programPatience).count());

// Runs the event loop until `done` answers true or `timeout` has passed; true when done.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeout.count()))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for `duration`.
inline void runEventLoop(std::chrono::milliseconds duration)
{
    waitUntil([] { return false; }, duration);
}

} // namespace viruro::test

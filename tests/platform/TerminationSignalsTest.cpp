/*
 * Checks that after TerminationSignals::install, raising SIGINT, SIGTERM or SIGHUP in a running
 * event loop ends exec() with exit code 0 and emits aboutToQuit, as a normal quit does. Each
 * signal runs in its own exec() round with a five-second watchdog that exits with 1. A signal that
 * fails to quit therefore shows up as a failure instead of a hang.
 */
#include <csignal>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/TerminationSignals.h"

using namespace viruro;

TEST(TerminationSignals, EachSignalQuitsTheEventLoopNormally)
{
    TerminationSignals::install();
    int quits = 0;
    // The counter spans all three rounds, so 3 means aboutToQuit fired once per signal.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] { ++quits; });
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(5000);
        // A zero-delay timer raises the signal only once exec() is running its loop.
        QTimer::singleShot(0, [signalNumber] { std::raise(signalNumber); });
        EXPECT_EQ(QCoreApplication::exec(), 0) << signalNumber;
        EXPECT_FALSE(timedOut) << signalNumber;
    }
    EXPECT_EQ(quits, 3);
}

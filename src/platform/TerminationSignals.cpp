/*
 * Turns termination signals into a quit on the main thread. The handler only writes the signal
 * number into one end of a non-blocking Unix socket pair. A QSocketNotifier owned by the
 * application watches the other end, drains it and calls QCoreApplication::quit. Calling install
 * again, or with no application, does nothing.
 */
#include "platform/TerminationSignals.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

namespace viruro::TerminationSignals {

namespace {

Q_LOGGING_CATEGORY(signalsLog, "Viruro.App")

// [0] is written by the handler, [1] read on the main thread.
int pipeEnds[2] = {-1, -1};

void handle(int signalNumber)
{
    // Only async-signal-safe calls here: one byte into the socket, errno left as it was.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // Non-blocking, so a full socket drops the byte instead of blocking inside the handler; one
    // byte already queued is enough to quit.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

void install()
{
    QCoreApplication* application = QCoreApplication::instance();
    // A socket pair already made means install ran before.
    if (application == nullptr || pipeEnds[0] >= 0) {
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        // No handler is installed, so the default action of these signals stays in force.
        qCWarning(signalsLog, "Termination signals stay fatal: %s", std::strerror(errno));
        return;
    }
    auto* notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char bytes[16];
        // Reads until empty, when the non-blocking read fails, so several signals lead to one
        // quit.
        while (::read(pipeEnds[1], bytes, sizeof bytes) > 0) {
        }
        qCInfo(signalsLog, "Termination signal received; quitting");
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace viruro::TerminationSignals

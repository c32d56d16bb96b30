#pragma once

#include "EventLoopWait.h"

#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace viruro::test {

// An mDNS daemon of the test's own, which the test may kill and start again: a system bus
// socket of its own, a network namespace of its own whose only interface is loopback, and a
// private mount of /run/avahi-daemon for its PID file, so that tests running at the same time
// (and the run's shared daemon) never meet it. Needs root and the ip, unshare, dbus-daemon and
// avahi-daemon tools; problem() says what is missing.
//
// A process connects to one system bus for its whole life (libdbus reads the address once), so
// the code that talks to this daemon runs in a process that has talked to no other.
class PrivateAvahiDaemon {
public:
    // What this machine lacks for such a daemon; empty when nothing.
    static QString missing()
    {
        if (geteuid() != 0)
            return QStringLiteral("a network namespace of its own needs root");
        for (const char* tool : {"ip", "unshare", "dbus-daemon", "avahi-daemon", "avahi-publish"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
        }
        return {};
    }

    PrivateAvahiDaemon()
    {
        problem_ = missing();
        if (!problem_.isEmpty())
            return;
        if (!dir_.isValid() || !QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
            problem_ = QStringLiteral("no temporary folder");
            return;
        }
        namespace_ = QStringLiteral("viruro-test-%1-%2").arg(getpid()).arg(QDir(dir_.path()).dirName());
        if (!run({"ip", "netns", "add", namespace_}) || !run({"ip", "netns", "exec", namespace_, "ip", "link", "set", "lo", "up"})) {
            problem_ = QStringLiteral("no network namespace could be made");
            return;
        }
        hasNamespace_ = true;
        QFile config(dir_.filePath(QStringLiteral("avahi.conf")));
        if (!config.open(QIODevice::WriteOnly)
            || config.write("[server]\nuse-ipv4=yes\nuse-ipv6=no\n[wide-area]\nenable-wide-area=no\n"
                            "[publish]\npublish-hinfo=no\npublish-workstation=no\n") < 0) {
            problem_ = QStringLiteral("the daemon's configuration could not be written");
            return;
        }
        config.close();
        QDir().mkpath(QStringLiteral("/run/avahi-daemon"));

        const QString socket = dir_.filePath(QStringLiteral("system_bus_socket"));
        busAddress_ = QStringLiteral("unix:path=") + socket;
        bus_.setProcessChannelMode(QProcess::MergedChannels);
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=/usr/share/dbus-1/system.conf"),
                                                       QStringLiteral("--address=") + busAddress_,
                                                       QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        QDeadlineTimer deadline(programPatience);
        while (!QFile::exists(socket) && bus_.state() != QProcess::NotRunning && !deadline.hasExpired())
            bus_.waitForReadyRead(20);
        if (!QFile::exists(socket))
            problem_ = QStringLiteral("the system bus did not start: ") + QString::fromLocal8Bit(bus_.readAll());
    }

    ~PrivateAvahiDaemon()
    {
        kill();
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            if (!bus_.waitForFinished(5000)) {
                bus_.kill();
                bus_.waitForFinished();
            }
        }
        if (hasNamespace_)
            run({"ip", "netns", "del", namespace_});
    }

    PrivateAvahiDaemon(const PrivateAvahiDaemon&) = delete;
    PrivateAvahiDaemon& operator=(const PrivateAvahiDaemon&) = delete;

    // Empty when the daemon can run.
    const QString& problem() const { return problem_; }
    // For DBUS_SYSTEM_BUS_ADDRESS.
    const QString& busAddress() const { return busAddress_; }
    // The environment of a tool (avahi-publish) that is to use this daemon.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress_);
        return environment;
    }

    // Starts the daemon and waits until it serves; false (with problem() set) when it does not.
    bool start()
    {
        if (!problem_.isEmpty())
            return false;
        log_.clear();
        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        daemon_.setProcessEnvironment(environment());
        // ip, unshare and the shell each replace themselves, so the process is the daemon's.
        daemon_.start(QStringLiteral("ip"),
            {QStringLiteral("netns"), QStringLiteral("exec"), namespace_, QStringLiteral("unshare"), QStringLiteral("-m"),
                QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon -f '%1' --no-chroot "
                               "--no-drop-root --no-rlimits")
                    .arg(dir_.filePath(QStringLiteral("avahi.conf")))});
        QDeadlineTimer deadline(programPatience);
        while (!log_.contains("Server startup complete") && !deadline.hasExpired()) {
            if (daemon_.state() == QProcess::NotRunning)
                break;
            daemon_.waitForReadyRead(50);
            log_ += daemon_.readAll();
        }
        if (log_.contains("Server startup complete"))
            return true;
        problem_ = QStringLiteral("the mDNS daemon did not start: ") + QString::fromLocal8Bit(log_);
        kill();
        return false;
    }

    // Stops the daemon without ending it (SIGSTOP), as a daemon that hangs: it keeps its bus
    // name and sockets, and whatever is asked of it waits. resume() lets it go on (SIGCONT).
    // The destructor resumes a paused daemon before it ends it.
    void pause() { signal(SIGSTOP); }
    void resume() { signal(SIGCONT); }
    // The daemon's process, for a signal from another thread (a watchdog's SIGCONT).
    pid_t pid() const { return static_cast<pid_t>(daemon_.processId()); }

    // Ends the daemon at once, as a crash or an administrator's kill -9 does.
    void kill()
    {
        if (daemon_.state() == QProcess::NotRunning)
            return;
        resume();
        daemon_.kill();
        daemon_.waitForFinished();
    }

private:
    void signal(int number)
    {
        if (daemon_.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(daemon_.processId()), number);
    }

    static bool run(const QStringList& command)
    {
        QProcess process;
        process.start(command.front(), command.mid(1));
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString problem_;
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/viruro-avahi-XXXXXX")};
    QString namespace_;
    bool hasNamespace_ = false;
    QString busAddress_;
    QProcess bus_;
    QProcess daemon_;
    QByteArray log_;
};

} // namespace viruro::test

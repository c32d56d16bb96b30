#include "PrivateSoundServer.h"

#include "EventLoopWait.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace viruro::test {

PrivateSoundServer::PrivateSoundServer(bool start)
{
    // Its own runtime and home folders keep it apart from the run's server.
    const QString runtime = folder_.filePath("run");
    const QString home = folder_.filePath("home");
    QDir().mkpath(runtime);
    QDir().mkpath(home);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.remove("PULSE_SERVER");
    // On a session bus every server claims one name, and a second server would end at once:
    // servers of tests that run at the same time, or one started again, must not meet there.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    process_.setEnvironment(environment.toStringList());
    if (start)
        this->start();
}

PrivateSoundServer::~PrivateSoundServer()
{
    if (!process_.isRunning())
        return;
    resume();
    process_.signal(SIGTERM);
    if (!process_.waitForEnd(std::chrono::seconds(5)))
        kill();
}

bool PrivateSoundServer::isInstalled()
{
    return !QStandardPaths::findExecutable("pulseaudio").isEmpty();
}

bool PrivateSoundServer::start()
{
    running_ = false;
    failure_.clear();
    if (!isInstalled()) {
        failure_ = "pulseaudio is not installed";
        return false;
    }
    const QString log = folder_.filePath("pulse.log");
    if (!process_.start("pulseaudio",
            {"--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no", "--disable-shm=yes",
                "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + folder_.filePath("native"), "-L",
                "module-sine-source source_name=private_sine rate=48000 frequency=1000"},
            QString(), log)) {
        failure_ = "pulseaudio did not start: " + process_.error();
        return false;
    }
    // A loaded machine can take tens of seconds to bring a server up; the wait ends as soon as
    // it answers.
    const QDeadlineTimer deadline(programPatience);
    while (!deadline.hasExpired()) {
        if (SpawnedProgram::output("pactl", {"-s", address(), "info"}, patience)) {
            running_ = true;
            return true;
        }
        if (!process_.isRunning())
            break;
        QThread::msleep(50);
    }
    QFile output(log);
    failure_ = "pulseaudio did not answer";
    if (const auto code = process_.exitCode())
        failure_ += QStringLiteral(" (it ended with %1)").arg(*code);
    if (output.open(QIODevice::ReadOnly))
        failure_ += ": " + QString::fromLocal8Bit(output.readAll().right(2000));
    return false;
}

QString PrivateSoundServer::address() const
{
    return "unix:" + folder_.filePath("native");
}

void PrivateSoundServer::pause()
{
    process_.signal(SIGSTOP);
}

void PrivateSoundServer::resume()
{
    process_.signal(SIGCONT);
}

void PrivateSoundServer::kill()
{
    running_ = false;
    process_.signal(SIGKILL);
    process_.waitForEnd(std::chrono::seconds(5));
}

} // namespace viruro::test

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
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(folder_.filePath("pulse.log"), QIODevice::Append);
    if (start)
        this->start();
}

PrivateSoundServer::~PrivateSoundServer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    resume();
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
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
    const QString program = QStandardPaths::findExecutable("pulseaudio");
    process_.start(program,
        {"--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
            "--disable-shm=yes", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + folder_.filePath("native"),
            "-L", "module-sine-source source_name=private_sine rate=48000 frequency=1000"});
    if (!process_.waitForStarted(patienceMilliseconds)) {
        failure_ = "pulseaudio did not start: " + process_.errorString();
        return false;
    }
    // A loaded machine can take tens of seconds to bring a server up; the wait ends as soon as
    // it answers.
    const QDeadlineTimer deadline(programPatience);
    while (!deadline.hasExpired()) {
        QProcess pactl;
        pactl.start("pactl", {"-s", address(), "info"});
        if (pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0) {
            running_ = true;
            return true;
        }
        if (process_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    QFile log(folder_.filePath("pulse.log"));
    failure_ = "pulseaudio did not answer";
    if (process_.state() == QProcess::NotRunning)
        failure_ += QStringLiteral(" (it ended with %1)").arg(process_.exitCode());
    if (log.open(QIODevice::ReadOnly))
        failure_ += ": " + QString::fromLocal8Bit(log.readAll().right(2000));
    return false;
}

QString PrivateSoundServer::address() const
{
    return "unix:" + folder_.filePath("native");
}

void PrivateSoundServer::pause()
{
    if (process_.processId() > 0)
        ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
}

void PrivateSoundServer::resume()
{
    if (process_.processId() > 0)
        ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
}

void PrivateSoundServer::kill()
{
    running_ = false;
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(5000);
}

} // namespace viruro::test

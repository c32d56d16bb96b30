/*
 * Runs the built program and the test launcher as child processes, each with its own home, config,
 * data and cache folders. It checks that help and version need no display, that a missing display
 * gives a single error line, and that an unknown option fails. It also checks that a second start
 * on the same folders hands off to the first program while other folders run their own. A final
 * test calls SingleInstance directly to check that the socket path depends on the folders, that
 * only the first claim listens, and that a leftover file at the path is taken over.
 */
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "app/SingleInstance.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;

// The built program's environment: the offscreen platform unless `platform` is false, and
// folders of its own under `home`.
QProcessEnvironment programEnvironment(const QString& home, bool platform = true)
{
    // The display variables are removed first, so platform=false leaves the program with no
    // display at all.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XCTestConfigurationFilePath", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (platform)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VIRURO_TRACE_READOUT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home);
    // The folders are derived from home. The single-instance path also depends on the config
    // folder, so two runs with the same home meet each other and runs with different homes do not.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home).filePath(QStringLiteral("cache")));
    return environment;
}

// exitCode stays -1 when the program had to be killed or did not exit normally.
struct Finished {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs the program to its end.
Finished run(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VIRURO_EXECUTABLE), arguments);
    Finished result;
    // On a timeout the program is killed and reaped, and the result is returned with -1 and empty
    // output.
    if (!program.waitForFinished(test::programPatienceMilliseconds)) {
        program.kill();
        program.waitForFinished();
        return result;
    }
    // A crash counts as -1, so only a normal exit reports the program's own code.
    result.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.output = QString::fromLocal8Bit(program.readAllStandardOutput());
    result.errors = QString::fromLocal8Bit(program.readAllStandardError());
    return result;
}

// Starts the program in demo mode through the test launcher, which prints what the window
// shows, and waits until it shows a level.
bool startShowing(QProcess& program, const QProcessEnvironment& environment)
{
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VIRURO_LAUNCHER), {QStringLiteral("-demo")});
    if (!program.waitForStarted(test::programPatienceMilliseconds))
        return false;
    QString output;
    const QDeadlineTimer deadline(test::programPatience);
    // Output is collected across reads because a line can arrive in pieces. Each wait is limited
    // to 500 ms so the deadline and the process state are checked often.
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        program.waitForReadyRead(500);
        output += QString::fromUtf8(program.readAllStandardOutput());
        if (output.contains(QStringLiteral("readout: ")))
            return true;
    }
    return false;
}

void stop(QProcess& program)
{
    // Terminate is tried first so the program can quit normally; kill is only the fallback after
    // the timeout.
    program.terminate();
    if (!program.waitForFinished(test::programPatienceMilliseconds)) {
        program.kill();
        program.waitForFinished();
    }
}

TEST(StartTest, HelpAndVersionNeedNoDisplayAndAMissingDisplayIsOneClearLine)
{
    QTemporaryDir home;
    const QProcessEnvironment noDisplay = programEnvironment(home.path(), false);

    const Finished version = run({QStringLiteral("--version")}, noDisplay);
    EXPECT_EQ(version.exitCode, 0);
    // VIRURO_VERSION is pasted into the literal, so the version output has to be exactly this one
    // line.
    EXPECT_EQ(version.output, QStringLiteral("Viruro Live " VIRURO_VERSION "\n"));

    const Finished help = run({QStringLiteral("--help")}, noDisplay);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith(QStringLiteral("Usage: viruro-live [options]"))) << help.output.toStdString();
    EXPECT_TRUE(help.output.contains(QStringLiteral("  -demo "))) << help.output.toStdString();

    // Without a display, the demo start must fail with code 1, write exactly one error line and
    // print nothing on stdout.
    const Finished start = run({QStringLiteral("-demo")}, noDisplay);
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_TRUE(start.errors.startsWith(QStringLiteral("viruro-live: no display"))) << start.errors.toStdString();
    EXPECT_EQ(start.errors.count(QLatin1Char('\n')), 1) << start.errors.toStdString();
    EXPECT_TRUE(start.output.isEmpty());

    // The unknown option is run with a display, so the failure comes from the option and not from
    // the missing display.
    const Finished unknown = run({QStringLiteral("--no-such-option")}, programEnvironment(home.path()));
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.errors.contains(QStringLiteral("no-such-option"))) << unknown.errors.toStdString();
}

// Two starts on the same folders make one program; other folders make another beside it.
// The second start is the program users run; the others only have to be seen running.
TEST(StartTest, ASecondStartOnTheSameFoldersLeavesTheFirstInFront)
{
    QTemporaryDir home;
    QTemporaryDir otherHome;
    QProcess first;
    ASSERT_TRUE(startShowing(first, programEnvironment(home.path())));

    // The second start on the same home reports "already running" and exits 0, while the first
    // program keeps running.
    const Finished second = run({QStringLiteral("-demo")}, programEnvironment(home.path()));
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_TRUE(second.output.contains(QStringLiteral("already running"))) << second.output.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess beside;
    // A different home gives a different socket path, so this program starts its own window and
    // shows a level.
    EXPECT_TRUE(startShowing(beside, programEnvironment(otherHome.path()))) << "separate folders run side by side";
    stop(beside);
    stop(first);
    // The first program has to quit with code 0 after the terminate.
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
}

TEST(SingleInstanceTest, TheFirstClaimListensAndALaterOneAsksItToComeForward)
{
    QTemporaryDir folders;
    // The path depends on the config folder: another folder gives another path, and a trailing
    // slash gives the same one.
    const QString path = SingleInstance::socketPath(folders.filePath(QStringLiteral("config")), folders.path());
    EXPECT_NE(path, SingleInstance::socketPath(folders.filePath(QStringLiteral("other")), folders.path()));
    EXPECT_EQ(path, SingleInstance::socketPath(folders.filePath(QStringLiteral("config/")), folders.path()));

    SingleInstance running(path);
    int activations = 0;
    QObject::connect(&running, &SingleInstance::activationRequested, [&activations] { ++activations; });
    ASSERT_TRUE(running.claim());
    EXPECT_TRUE(running.isListening());

    SingleInstance later(path);
    // The later claim fails and, instead of listening, makes the running instance emit
    // activationRequested exactly once.
    EXPECT_FALSE(later.claim());
    EXPECT_FALSE(later.isListening());
    EXPECT_TRUE(test::waitUntil([&] { return activations == 1; }, test::patience));

    // What a program that ended abnormally left at its path is taken over.
    const QString otherPath = SingleInstance::socketPath(folders.filePath(QStringLiteral("other")), folders.path());
    // An empty plain file at the path stands for what a crashed program left; claiming has to
    // replace it and listen.
    QFile leftOver(otherPath);
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    SingleInstance other(otherPath);
    EXPECT_TRUE(other.claim());
    EXPECT_TRUE(other.isListening());
}

} // namespace
} // namespace viruro

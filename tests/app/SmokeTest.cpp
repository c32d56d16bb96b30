#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EventLoopWait.h"

namespace viruro {
namespace {

// The built program in demo mode, through the test launcher, on the offscreen platform with
// a home of its own: it shows a level, quits normally on SIGTERM and leaves no session
// behind that it did not start.
TEST(SmokeTest, DemoShowsALevelAndQuitsCleanlyOnTerminate)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VIRURO_TRACE_READOUT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(VIRURO_LAUNCHER), {QStringLiteral("-demo")});
    ASSERT_TRUE(program.waitForStarted(test::programPatienceMilliseconds));

    // A level reads as digits with one decimal ("72.4", or "72,4" in some locales).
    const QRegularExpression level(QStringLiteral("^readout: \\d+[.,]\\d$"));
    QString output;
    bool sawLevel = false;
    const QDeadlineTimer deadline(test::programPatience);
    while (!deadline.hasExpired() && !sawLevel && program.state() == QProcess::Running) {
        program.waitForReadyRead(500);
        output += QString::fromUtf8(program.readAllStandardOutput());
        for (const QString& line : output.split(QLatin1Char('\n')))
            sawLevel = sawLevel || level.match(line.trimmed()).hasMatch();
    }
    EXPECT_TRUE(sawLevel) << output.toStdString() << program.readAllStandardError().toStdString();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(test::programPatienceMilliseconds));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    QDir sessions(home.filePath(QStringLiteral("data/viruro-live/Sessions")));
    const QStringList left = sessions.exists() ? sessions.entryList(QDir::NoDotAndDotDot | QDir::AllEntries) : QStringList();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace viruro

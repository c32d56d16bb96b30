#include <chrono>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "AvahiDaemon.h"
#include "EventLoopWait.h"
#include "crew/CrewLink.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;

// One run of the built program in demo mode through the test launcher, offscreen, with
// settings and data folders of its own, printing its readout and crew state.
class Station {
public:
    explicit Station(const QString& settingsJson)
    {
        QDir(home_.path()).mkpath(QStringLiteral("config/viruro-live"));
        QFile settings(home_.filePath(QStringLiteral("config/viruro-live/settings.json")));
        settings.open(QIODevice::WriteOnly);
        settings.write(settingsJson.toUtf8());
        settings.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VIRURO_TRACE_READOUT"), QStringLiteral("1"));
        environment.insert(QStringLiteral("VIRURO_TRACE_CREW"), QStringLiteral("1"));
        environment.insert(QStringLiteral("HOME"), home_.path());
        const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "config"},
            {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& [variable, folder] : folders) {
            const QString path = home_.filePath(QString::fromLatin1(folder));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QString::fromLatin1(variable), path);
        }
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral(VIRURO_LAUNCHER), {QStringLiteral("-demo")});
    }

    ~Station() { quit(); }

    // Ends the program as the desktop does when it logs out.
    void quit()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(test::programPatienceMilliseconds))
            process_.kill();
        process_.waitForFinished();
    }

    bool started() { return process_.waitForStarted(test::programPatienceMilliseconds); }
    // Acts on the station's chat as its user would (see the launcher's ChatCommands).
    void command(const QString& line) { process_.write((line + QLatin1Char('\n')).toUtf8()); }
    bool running() const { return process_.state() == QProcess::Running; }

    // Reads what arrived; the newest line of each kind is kept.
    void poll()
    {
        errors_ += QString::fromUtf8(process_.readAllStandardError());
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        qsizetype end = output_.lastIndexOf(QLatin1Char('\n'));
        if (end < 0)
            return;
        for (const QString& line : output_.left(end).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("readout: ")))
                readout = line.mid(9).trimmed();
            else if (line.startsWith(QLatin1String("crew: "))) {
                crew = line;
                crewLines << line;
            }
            else if (line.startsWith(QLatin1String("chat: ")))
                chat = line;
        }
        log_ += output_.left(end + 1);
        output_ = output_.mid(end + 1);
    }

    std::string log()
    {
        errors_ += QString::fromUtf8(process_.readAllStandardError());
        return (log_ + errors_).right(4000).toStdString();
    }
    // Everything the program wrote to its standard error, such as its log.
    const QString& errors() const { return errors_; }

    QString readout;
    QString crew;
    QString chat;
    // Every crew line since the test last emptied it.
    QStringList crewLines;

private:
    QTemporaryDir home_;
    QProcess process_;
    QString output_;
    QString log_;
    QString errors_;
};

bool showsLevel(const QString& readout)
{
    static const QRegularExpression level(QStringLiteral("^\\d+[.,]\\d$"));
    return level.match(readout).hasMatch();
}

// Runs the event loop, reading every station, until `done` or `timeout` passed, or one of
// them ended.
template <class Done>
bool waitFor(std::initializer_list<Station*> stations, Done done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout.count()) {
        for (Station* station : stations)
            if (!station->running())
                return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
        for (Station* station : stations)
            station->poll();
        if (done())
            return true;
    }
    return false;
}

template <class Done>
bool waitFor(Station& a, Station& b, Done done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    return waitFor({&a, &b}, done, timeout);
}

// A primary and a secondary that asks for it, named for this run only in case another run
// shares the daemon.
struct Crew {
    explicit Crew(const QString& kind)
        : foh(QStringLiteral("FOH ") + kind + QString::number(QCoreApplication::applicationPid()))
        , stage(QStringLiteral("Stage ") + kind + QString::number(QCoreApplication::applicationPid()))
        , primary(QStringLiteral(R"({"crewRole":"primary","stationName":"%1"})").arg(foh))
        , secondary(QStringLiteral(R"({"crewRole":"secondary","stationName":"%1","crewPrimary":"%2"})").arg(stage, foh))
    {
    }

    const QString foh;
    const QString stage;
    Station primary;
    Station secondary;
};

// A primary and a secondary on this machine find each other through the Avahi daemon:
// the secondary shows the primary's level and cues, and the primary lists the secondary.
TEST(CrewEndToEndTest, ASecondaryShowsThePrimarysLevelAndCues)
{
    if (!test::avahiDaemonAnswers())
        GTEST_SKIP() << "no Avahi daemon answers on the system bus (scripts/test starts one)";
    Crew crew(QString{});
    const QString& foh = crew.foh;
    const QString& stage = crew.stage;
    Station& primary = crew.primary;
    Station& secondary = crew.secondary;
    ASSERT_TRUE(primary.started());
    ASSERT_TRUE(secondary.started());

    const QString linked = QStringLiteral("crew: connected to ") + foh;
    QElapsedTimer clock;
    clock.start();
    bool isLinked = false;
    bool isMirrored = false;
    while (clock.elapsed() < test::programPatienceMilliseconds && primary.running() && secondary.running()
        && !isMirrored) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        primary.poll();
        secondary.poll();
        isLinked = isLinked || secondary.crew.startsWith(linked);
        // The secondary's own demo is stopped: a level and a cue can only come from the primary.
        isMirrored = isLinked && showsLevel(secondary.readout)
            && secondary.crew.contains(QLatin1String("receiving: yes"))
            && !secondary.crew.endsWith(QLatin1String("cue: "));
    }
    ASSERT_TRUE(isLinked) << "secondary:\n" << secondary.log() << "\nprimary:\n" << primary.log();
    ASSERT_TRUE(isMirrored) << "secondary:\n" << secondary.log();

    waitFor(primary, secondary, [&] { return primary.crew.contains(QStringLiteral("[%1]").arg(stage)); }, 10s);
    EXPECT_TRUE(primary.crew.startsWith(QStringLiteral("crew: sharing 1 | stations: [%1] [%2]").arg(foh, stage)))
        << primary.crew.toStdString();
    // The cue the secondary shows is the one the primary runs.
    auto cueOf = [](const Station& station) { return station.crew.section(QStringLiteral("cue: "), 1); };
    waitFor(primary, secondary, [&] { return cueOf(secondary) == cueOf(primary); }, 10s);
    EXPECT_FALSE(cueOf(secondary).isEmpty());
    EXPECT_EQ(cueOf(secondary), cueOf(primary));
}

// Through the Avahi daemon, a secondary and its primary chat: a message reaches the other
// station, an urgent "Mic dead" stands there as a banner until "Got It", and then its sender
// sees who saw it.
TEST(CrewEndToEndTest, StationsChatAndAnUrgentAlertIsSeen)
{
    if (!test::avahiDaemonAnswers())
        GTEST_SKIP() << "no Avahi daemon answers on the system bus (scripts/test starts one)";
    Crew crew(QStringLiteral("chat "));
    const QString& foh = crew.foh;
    const QString& stage = crew.stage;
    Station& primary = crew.primary;
    Station& secondary = crew.secondary;
    ASSERT_TRUE(primary.started());
    ASSERT_TRUE(secondary.started());
    const auto failure = [&] { return "secondary:\n" + secondary.log() + "\nprimary:\n" + primary.log(); };

    ASSERT_TRUE(waitFor(primary, secondary, [&] {
        return secondary.crew.startsWith(QStringLiteral("crew: connected to ") + foh)
            && primary.crew.contains(QStringLiteral("[%1]").arg(stage));
    }, test::programPatience)) << failure();

    primary.command(QStringLiteral("say Places please"));
    EXPECT_TRUE(waitFor(primary, secondary, [&] {
        return secondary.chat.contains(QStringLiteral("last: %1: Places please |").arg(foh));
    })) << failure();

    // The first urgent alert since the window showed stands as a banner.
    secondary.command(QStringLiteral("alert micDead"));
    ASSERT_TRUE(waitFor(primary, secondary, [&] { return primary.chat.contains(QLatin1String("banners: [Mic dead] |")); }))
        << failure();
    EXPECT_TRUE(secondary.chat.contains(QLatin1String("banners: |"))) << "no banner for its own alert";

    primary.command(QStringLiteral("gotit"));
    EXPECT_TRUE(waitFor(primary, secondary, [&] {
        return secondary.chat.endsWith(QStringLiteral("seen: [Mic dead: Seen by %1]").arg(foh))
            && primary.chat.contains(QLatin1String("banners: |"));
    })) << failure();

    // The alerts that come after a Got It stand as banners too, and Got It on any of them tells
    // the sender that this message, and no other, was seen.
    secondary.command(QStringLiteral("alert feedback"));
    ASSERT_TRUE(waitFor(primary, secondary, [&] { return primary.chat.contains(QLatin1String("banners: [Feedback] |")); }))
        << failure();
    secondary.command(QStringLiteral("urgent Radio mic 3 crackles"));
    secondary.command(QStringLiteral("alert micDead"));
    ASSERT_TRUE(waitFor(primary, secondary, [&] {
        return primary.chat.contains(QLatin1String("banners: [Feedback] [Radio mic 3 crackles] [Mic dead] |"));
    })) << failure();
    primary.command(QStringLiteral("gotit 0"));
    EXPECT_TRUE(waitFor(primary, secondary, [&] {
        return secondary.chat.endsWith(QStringLiteral("[Feedback: Seen by %1]").arg(foh))
            && primary.chat.contains(QLatin1String("banners: [Radio mic 3 crackles] [Mic dead] |"));
    })) << failure();
    primary.command(QStringLiteral("gotit 0"));
    EXPECT_TRUE(waitFor(primary, secondary, [&] {
        return secondary.chat.endsWith(QStringLiteral("[Feedback: Seen by %1] [Radio mic 3 crackles: Seen by %1]").arg(foh))
            && primary.chat.contains(QLatin1String("banners: [Mic dead] |"));
    })) << failure();
}

// Two stations that leave Station Name blank both take the computer's name: neither takes the
// other into its crew and both say why, the secondary over its greyed monitor; once the
// secondary is renamed they link, and each one's urgent alert stands on the other.
TEST(CrewEndToEndTest, TwoStationsOfOneNameSayWhyAndOnceRenamedHearEachOthersAlerts)
{
    if (!test::avahiDaemonAnswers())
        GTEST_SKIP() << "no Avahi daemon answers on the system bus (scripts/test starts one)";
    const QString computer = QString::fromStdString(CrewLink::computerName(CrewLinkOptions().machineInfoPath));
    Station primary(QStringLiteral(R"({"crewRole":"primary","stationName":""})"));
    Station secondary(QStringLiteral(R"({"crewRole":"secondary","stationName":" ","crewPrimary":"%1"})").arg(computer));
    ASSERT_TRUE(primary.started());
    ASSERT_TRUE(secondary.started());
    const auto failure = [&] { return "secondary:\n" + secondary.log() + "\nprimary:\n" + primary.log(); };

    const QString clash = QStringLiteral("| clash: %1 |").arg(computer);
    ASSERT_TRUE(waitFor(primary, secondary, [&] {
        return primary.crew.contains(clash) && secondary.crew.contains(clash)
            && secondary.crew.contains(QLatin1String("| banner: Another station is called "));
    }, test::programPatience)) << failure();
    EXPECT_TRUE(primary.crew.startsWith(QStringLiteral("crew: sharing 0 | stations: [%1] |").arg(computer)))
        << primary.crew.toStdString();
    EXPECT_TRUE(secondary.crew.startsWith(QStringLiteral("crew: connecting to %1 |").arg(computer)))
        << secondary.crew.toStdString();
    EXPECT_NE(primary.log().find("Kept a secondary out of the crew"), std::string::npos) << primary.log();

    const QString stage = QStringLiteral("Stage ") + QString::number(QCoreApplication::applicationPid());
    secondary.command(QStringLiteral("name ") + stage);
    ASSERT_TRUE(waitFor(primary, secondary, [&] {
        return secondary.crew.startsWith(QStringLiteral("crew: connected to ") + computer)
            && primary.crew.contains(QStringLiteral("[%1] | receiving").arg(stage)) && primary.crew.contains(QLatin1String("| clash:  |"));
    })) << failure();

    primary.command(QStringLiteral("alert feedback"));
    secondary.command(QStringLiteral("alert micDead"));
    EXPECT_TRUE(waitFor(primary, secondary, [&] {
        return secondary.chat.contains(QLatin1String("banners: [Feedback] |"))
            && primary.chat.contains(QLatin1String("banners: [Mic dead] |"));
    })) << failure();
}

} // namespace
} // namespace viruro

namespace viruro {
namespace {

// A primary and two secondaries of one name: the one that came second is kept out and says
// why over its greyed monitor, the first stays live, both warn of the name; once the first
// quits, the second takes its place.
TEST(CrewEndToEndTest, TwoSecondariesOfOneNameDoNotKnockEachOtherOff)
{
    if (!test::avahiDaemonAnswers())
        GTEST_SKIP() << "no Avahi daemon answers on the system bus (scripts/test starts one)";
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString foh = QStringLiteral("FOH twins ") + pid;
    const QString stage = QStringLiteral("Stage twins ") + pid;
    const QString secondarySettings
        = QStringLiteral(R"({"crewRole":"secondary","stationName":"%1","crewPrimary":"%2"})").arg(stage, foh);
    Station primary(QStringLiteral(R"({"crewRole":"primary","stationName":"%1"})").arg(foh));
    Station first(secondarySettings);
    ASSERT_TRUE(primary.started());
    ASSERT_TRUE(first.started());
    const QString live = QStringLiteral("crew: connected to %1 ").arg(foh);
    ASSERT_TRUE(waitFor(primary, first, [&] {
        return first.crew.startsWith(live) && first.crew.contains(QLatin1String("| receiving: yes |"));
    }, test::programPatience)) << "first:\n" << first.log() << "\nprimary:\n" << primary.log();

    auto second = std::make_unique<Station>(secondarySettings);
    ASSERT_TRUE(second->started());
    const auto failure = [&] {
        return "second:\n" + second->log() + "\nfirst:\n" + first.log() + "\nprimary:\n" + primary.log();
    };
    first.crewLines.clear();
    const QString twice = QStringLiteral("| stations: [%1] [%2] [%2] |").arg(foh, stage);
    const QString warning = QStringLiteral("| warning: Another station is called %1. Give this computer its own name in").arg(stage);
    ASSERT_TRUE(waitFor({&primary, &first, second.get()}, [&] {
        return second->crew.contains(QStringLiteral("| clash: %1 |").arg(stage)) && second->crew.contains(warning)
            && second->crew.contains(QLatin1String("| banner: Another station is called "))
            && first.crew.contains(twice) && first.crew.contains(warning)
            && primary.crew.startsWith(QStringLiteral("crew: sharing 1 %1").arg(twice));
    }, test::programPatience)) << failure();
    EXPECT_TRUE(second->crew.startsWith(QStringLiteral("crew: connecting to %1 ").arg(foh))) << second->crew.toStdString();

    // The first stayed linked and in the crew all along, and the primary said once why it
    // kept the second out.
    for (const QString& line : first.crewLines)
        EXPECT_TRUE(line.startsWith(live) && line.contains(QLatin1String("| clash:  |"))) << line.toStdString();
    EXPECT_EQ(primary.errors().count(QStringLiteral("Kept a secondary out of the crew: another one is called")), 1)
        << primary.errors().toStdString();

    // The first quits: the second takes over.
    first.quit();
    EXPECT_TRUE(waitFor({&primary, second.get()}, [&] {
        return second->crew.startsWith(live) && second->crew.contains(QLatin1String("| receiving: yes | clash:  | warning:  |"));
    }, std::chrono::seconds(15))) << failure();
    EXPECT_TRUE(waitFor({&primary, second.get()}, [&] {
        return primary.crew.startsWith(QStringLiteral("crew: sharing 1 | stations: [%1] [%2] |").arg(foh, stage));
    })) << primary.crew.toStdString();
}

} // namespace
} // namespace viruro

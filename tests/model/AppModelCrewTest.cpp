/*
 * Tests AppModel in each crew role. A secondary mirrors a primary's snapshot and intervals instead
 * of running its own audio, QLab, Dante and microphone sources. A primary builds snapshots from
 * its own sources and sends them, along with every interval, to connected peers. snapshot() is the
 * fixed primary state used by the secondary tests, and makeSecondary() is the settings hook that
 * gives a station that role. Leaving the secondary role must start the station's own sources again
 * and drop whatever was mirrored.
 */
#include <QSignalSpy>

#include "crew/CrewFraming.h"
#include "fakes/FakeCrewStation.h"
#include "model/AppModel.h"
#include "support/EventLoopWait.h"
#include "support/SyntheticIntervals.h"
#include "AppModelFixture.h"

namespace viruro::test {
namespace {

using namespace std::chrono_literals;
using Mode = AppModel::Mode;
using AppModelCrewTest = AppModelFixture;

QLabCue timecodeCue()
{
    // The fixture's cue helper fills id, number and name; the type is set separately so the model
    // picks this one as the timecode cue.
    QLabCue cue = AppModelFixture::cue("TC", "TC", "Timecode");
    cue.type = "Timecode";
    return cue;
}

// What a primary sends: its meter, QLab with a timecode cue, one Dante device and one event,
// one microphone issue.
MirrorState snapshot()
{
    MirrorState state;
    state.station = "FOH";
    state.meterSetting = "C / Slow";
    state.isCalibrated = false;
    state.statistics = {2.0e-3, 96000, 2.0, 3.0e-4, 97.5};
    state.qlabState = QLabClient::State::connected;
    state.workspace = "Main Show";
    state.cues = {timecodeCue(), AppModelFixture::cue("A", "12", "Storm")};
    state.timecodeFallbackRate = 7;
    state.showsDante = true;
    DanteDevice device;
    device.id = "Stage-Box-2";
    device.isOnline = false;
    state.danteDevices = {device};
    state.danteEvents = {{Uuid::random(), "Stage-Box-2", DanteEvent::Kind::droppedOut, at(1)}};
    state.showsMics = true;
    // One dropout issue, with micNames naming its channel.
    state.micIssues = {{"demo#3", "VARNOCK", MicIssue::Kind::dropout, at(2)}};
    state.micNames = {"VARNOCK"};
    return state;
}

void makeSecondary(AppSettings& s)
{
    s.setCrewRole(CrewRole::secondary);
    s.setStationName("Stage Left");
}

TEST_F(AppModelCrewTest, ALiveSecondarySetsItsOwnSourcesAsideUntilItLeavesTheRole)
{
    make(Mode::live, makeSecondary);
    model->sources().start();
    turn();
    EXPECT_TRUE(model->display().isSecondary());
    EXPECT_TRUE(backend->engines.empty()) << "a secondary captures nothing of its own";
    EXPECT_EQ(model->qlab().state(), QLabClient::State::connecting);
    EXPECT_FALSE(model->dante().isRunning());
    EXPECT_TRUE(model->dante().devices().empty());
    EXPECT_FALSE(model->mics().isEnabled());
    EXPECT_FALSE(model->display().isMirrorLive());
    // No primary has been found yet, so the link reports searching and the mirror is not live.
    EXPECT_EQ(model->crew().status(), CrewLinkStatus::searching());
    // Before the first snapshot.
    EXPECT_TRUE(model->display().isCalibrated());
    EXPECT_FALSE(model->display().showsDante());
    EXPECT_FALSE(model->display().showsMicAlerts());
    EXPECT_EQ(model->display().meterSetting(), std::make_pair(QString("A"), QString("FAST")));

    // Every guard holds: local intervals, sessions, and the input, QLab, Dante and
    // microphone settings.
    model->intervalRouter().ingest(interval(80), clock.now());
    EXPECT_FALSE(model->meter().level());
    model->requestNewSession();
    EXPECT_FALSE(model->isPresentingNewSession());
    model->sessionController().startSession("Mirrored");
    EXPECT_FALSE(model->sessionController().isSessionActive());
    // Changing the settings that would normally restart these sources must leave all of them
    // stopped.
    settings->setInputChannel(1);
    settings->setQlabHost("10.0.0.5");
    settings->setDanteMonitoringEnabled(false);
    settings->setDanteMonitoringEnabled(true);
    settings->setMicLowBatteryWarnings(false);
    model->sources().restartAudio();
    turn();
    turn();
    EXPECT_TRUE(backend->engines.empty());
    EXPECT_EQ(model->qlab().state(), QLabClient::State::connecting);
    EXPECT_FALSE(model->dante().isRunning());
    EXPECT_FALSE(model->mics().isEnabled());

    model->crewMirror().applyMirror(snapshot());
    ASSERT_TRUE(model->display().mirror());
    // Becoming standalone drops the mirror and starts the local sources. Audio runs on the
    // fixture's "mic-uid" device and Dante starts with an empty roster. Microphones use the
    // low-battery setting that was changed while they were off.
    settings->setCrewRole(CrewRole::standalone);
    turn();
    ASSERT_TRUE(waitUntil([&] { return backend->runningEngine() != nullptr; }, test::patience));
    EXPECT_EQ(backend->runningEngine()->device.uid, "mic-uid");
    EXPECT_FALSE(model->display().mirror());
    EXPECT_EQ(model->qlab().state(), QLabClient::State::off) << "QLab disabled shows off again";
    EXPECT_TRUE(model->qlab().runningCues().empty());
    EXPECT_TRUE(model->dante().isRunning());
    EXPECT_TRUE(model->dante().devices().empty()) << "the mirrored roster is gone";
    EXPECT_TRUE(model->mics().isEnabled());
    EXPECT_FALSE(model->mics().warnsAboutLowBattery());
    EXPECT_TRUE(model->mics().issues().empty());
    EXPECT_TRUE(model->display().isMirrorLive());
}

TEST_F(AppModelCrewTest, ASecondaryShowsThePrimarysSnapshotAndIntervals)
{
    make(Mode::live, makeSecondary);
    model->sources().start();
    QSignalSpy mirrors(&model->display(), &DisplayState::mirrorChanged);
    QSignalSpy published(&model->qlab(), &QLabClient::runningCuesChanged);
    QSignalSpy rosters(&model->dante(), &DanteMonitor::rosterChanged);

    const MirrorState state = snapshot();
    // Applying the snapshot feeds each part of the model: the meter's statistics, QLab's state,
    // workspace and cues, the Dante roster, and the microphone issues and names. The display's
    // meter setting is split at " / " with the second part upper-cased.
    model->crewMirror().applyMirror(state);
    EXPECT_EQ(model->display().mirror(), state);
    EXPECT_EQ(model->meter().statistics(), state.statistics);
    EXPECT_EQ(model->qlab().state(), QLabClient::State::connected);
    EXPECT_EQ(model->qlab().workspaceName(), QString("Main Show"));
    ASSERT_TRUE(model->qlab().timecodeCue());
    EXPECT_EQ(model->qlab().timecodeCue()->id, "TC");
    ASSERT_EQ(model->qlab().runningCues().size(), 1u);
    EXPECT_EQ(model->display().currentCueLabel(), QString("12 Storm"));
    EXPECT_EQ(model->dante().devices().size(), 1u);
    EXPECT_EQ(model->dante().events().size(), 1u);
    EXPECT_EQ(model->mics().issues(), state.micIssues);
    EXPECT_EQ(model->mics().channelNames(), state.micNames);
    EXPECT_EQ(model->display().meterSetting(), std::make_pair(QString("C"), QString("SLOW")));
    EXPECT_FALSE(model->display().isCalibrated());
    EXPECT_TRUE(model->display().showsDante());
    EXPECT_TRUE(model->display().showsMicAlerts());
    // The wire value 7 from the snapshot maps to 29.97 drop-frame.
    EXPECT_EQ(model->display().timecodeFallbackRate(), TimecodeRate::fps2997Drop);

    // The same snapshot again changes nothing; a new workspace republishes QLab only.
    const int cues = published.count();
    const int roster = rosters.count();
    // Applying an equal snapshot again must emit no mirror or cue signals; the spies started
    // before the first apply, so the mirror count stays at 1.
    model->crewMirror().applyMirror(state);
    EXPECT_EQ(mirrors.count(), 1);
    EXPECT_EQ(published.count(), cues);
    MirrorState renamed = state;
    renamed.workspace = "Matinee";
    renamed.meterSetting = "Z";
    renamed.timecodeFallbackRate = 9;
    model->crewMirror().applyMirror(renamed);
    EXPECT_EQ(model->qlab().workspaceName(), QString("Matinee"));
    EXPECT_EQ(rosters.count(), roster);
    // A setting without " / " keeps only its first part, and the rate value 9 falls back to the
    // local fallback rate.
    EXPECT_EQ(model->display().meterSetting(), std::make_pair(QString("Z"), QString()));
    EXPECT_EQ(model->display().timecodeFallbackRate(), settings->timecodeFallbackRate());

    // Intervals from the primary reach the meter, dated here.
    model->crewMirror().ingestMirrored(interval(88));
    ASSERT_TRUE(model->meter().level());
    EXPECT_DOUBLE_EQ(*model->meter().level(), 88);
}

TEST_F(AppModelCrewTest, AStationThatIsNoSecondaryIgnoresMirroredState)
{
    make(Mode::live);
    model->sources().start();
    // A live standalone station drops both the snapshot and the mirrored interval, and QLab stays
    // off.
    model->crewMirror().applyMirror(snapshot());
    model->crewMirror().ingestMirrored(interval(88));
    EXPECT_FALSE(model->display().mirror());
    EXPECT_FALSE(model->meter().level());
    EXPECT_EQ(model->qlab().state(), QLabClient::State::off);
}

TEST_F(AppModelCrewTest, APrimarysSnapshotCarriesTheTimecodeCueFirstAndTheNewestFiftyDropouts)
{
    make(Mode::live, [](AppSettings& s) {
        s.setCrewRole(CrewRole::primary);
        s.setStationName("FOH");
        s.setMicMonitoringEnabled(false);
        s.setTimecodeFallbackRate(TimecodeRate::fps30);
    });
    model->sources().start();
    // The timecode cue is second in QLab but must come first in the snapshot.
    model->qlab().simulate(QLabClient::State::connected, QString("Main Show"),
        {AppModelFixture::cue("A", "1", "Preshow"), timecodeCue(), AppModelFixture::cue("B", "2", "Doors")});
    DanteRoster roster;
    // 120 pairs of seen-then-lost, half a second apart, give far more dropout events than the 50 a
    // snapshot carries.
    for (int i = 0; i < 120; ++i) {
        roster.seen("Box", {}, at(i));
        roster.lost("Box", at(i + 0.5));
    }
    model->dante().simulate(roster);
    model->mics().simulate({{"demo#3", "VARNOCK", MicIssue::Kind::dropout, at(2)}}, MicChannelNames{"VARNOCK"});

    MirrorState state = model->crewMirror().mirrorState();
    EXPECT_EQ(state.station, "FOH");
    EXPECT_EQ(state.meterSetting, "A / Fast");
    ASSERT_EQ(state.cues.size(), 3u);
    EXPECT_EQ(state.cues[0].id, "TC");
    EXPECT_EQ(state.workspace, "Main Show");
    // The local 30 fps fallback rate is sent as wire value 2.
    EXPECT_EQ(state.timecodeFallbackRate, 2);
    ASSERT_EQ(state.danteEvents.size(), 50u);
    // The snapshot's first event is the same as the first event in the model's own list.
    EXPECT_EQ(state.danteEvents.front(), model->dante().events().front());
    EXPECT_TRUE(state.showsDante);
    // Microphone monitoring is off, so the panel is not shown, but the channel names are still
    // sent.
    EXPECT_FALSE(state.showsMics);
    EXPECT_EQ(state.micNames, (std::vector<std::string>{"VARNOCK"}));
}

TEST_F(AppModelCrewTest, ADemoStationLeavingTheSecondaryRoleStartsItsDemoAgainAtTheFirstCue)
{
    make(Mode::demo, makeSecondary);
    model->sources().start();
    turn();
    ASSERT_TRUE(model->sources().simulator());
    // While the station is secondary, the demo simulator exists but does not run, and nothing
    // demo-made appears.
    EXPECT_FALSE(model->sources().simulator()->isRunning());
    EXPECT_TRUE(model->dante().devices().empty());
    EXPECT_TRUE(model->mics().issues().empty());
    EXPECT_EQ(model->qlab().state(), QLabClient::State::connecting);

    settings->setCrewRole(CrewRole::primary);
    turn();
    turn();
    // As primary the simulator runs again, and its first tick starts cue "1". The demo also brings
    // six Dante devices, one of them offline, and one microphone issue.
    EXPECT_TRUE(model->sources().simulator()->isRunning());
    model->sources().simulator()->tick();
    ASSERT_FALSE(model->qlab().runningCues().empty());
    EXPECT_EQ(model->qlab().runningCues().front().number, "1");
    EXPECT_EQ(model->dante().devices().size(), 6u);
    EXPECT_EQ(model->dante().offlineDevices().size(), 1u);
    EXPECT_EQ(model->mics().issues().size(), 1u);
    EXPECT_EQ(model->mics().issues().front().key, "demo#3");
    EXPECT_EQ(model->crew().status(), CrewLinkStatus::sharing(0));

    // A new station name only restarts the link.
    model->sources().simulator()->tick();
    ASSERT_TRUE(model->meter().level());
    // Renaming the station restarts only the crew link: the meter keeps its level and the
    // simulator keeps running.
    settings->setStationName("FOH 2");
    turn();
    EXPECT_TRUE(model->meter().level());
    EXPECT_TRUE(model->sources().simulator()->isRunning());
    EXPECT_EQ(model->crew().stationName(), "FOH 2");
}

TEST_F(AppModelCrewTest, APrimarySharesEveryIntervalAndASnapshotWithItsSecondaries)
{
    AppModelEnvironment environment;
    environment.crewOptions.listenAddress = QHostAddress::LocalHost;
    // A 20 ms share interval keeps the wait for a snapshot short; listening on localhost gives the
    // peer a port to reach.
    environment.shareInterval = 20ms;
    make(
        Mode::live, [](AppSettings& s) { s.setCrewRole(CrewRole::primary); }, std::move(environment));
    model->sources().start();
    ASSERT_NE(model->crew().listeningPort(), 0);
    auto peer = FakeCrewPeer::connectTo(model->crew().listeningPort());
    // After the first three messages from connecting, forget() clears them, so only what follows
    // the ingest is checked.
    ASSERT_TRUE(peer->waitForMessages(3));
    peer->forget();

    model->intervalRouter().ingest(interval(91), clock.now());
    ASSERT_TRUE(waitUntil([&] { return !peer->all<CrewMessage::Interval>().empty(); }, test::patience));
    std::vector<CrewMessage::Interval> sent = peer->all<CrewMessage::Interval>();
    // Each ingested interval is sent once, as its own message carrying its level.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(CrewFraming::decodeInterval(sent.front().frame)->level, 91);
    // A snapshot that leaves after the interval carries the statistics it made.
    peer->forget();
    ASSERT_TRUE(waitUntil([&] { return !peer->all<CrewMessage::State>().empty(); }, test::patience));
    EXPECT_EQ(peer->all<CrewMessage::State>().back().state.statistics, model->meter().statistics());
    EXPECT_TRUE(model->meter().level()) << "a primary measures for itself too";
}

} // namespace
} // namespace viruro::test

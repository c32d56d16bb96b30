/*
 * Checks how the root model picks its mode from the host and the arguments, and how each mode
 * wires stored settings into the meter, sessions, display, QLab client, audio input and Dante
 * roster. Inert models wait for sources().start(), live ones start themselves, and the demo shows
 * fixed sample data instead of browsing. Tests feed measurement intervals and QLab cue lists in
 * directly and move time with the fixture's manual clock.
 */
#include <QSignalSpy>

#include "fakes/FakeQLab.h"
#include "model/AppModel.h"
#include "model/SettingsGroupApplier.h"
#include "support/EventLoopWait.h"
#include "support/SyntheticIntervals.h"
#include "AppModelFixture.h"

namespace viruro::test {
namespace {

using Mode = AppModel::Mode;

TEST(AppModelMode, ChosenFromTheTestHostAndTheExactDemoArgument)
{
    struct Case {
        bool testHost;
        QStringList arguments;
        Mode expected;
    };
    // Only the exact argument -demo after the program name picks demo; near spellings stay live,
    // and a test host gives inert whatever the arguments are.
    const Case cases[] = {
        {false, {"viruro-live"}, Mode::live},
        {false, {"viruro-live", "-demo"}, Mode::demo},
        {false, {"viruro-live", "--demo"}, Mode::live},
        {false, {"viruro-live", "-demonstrate"}, Mode::live},
        {false, {"-demo"}, Mode::live}, // the program's own name is no argument
        {true, {"viruro-live", "-demo"}, Mode::inert},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppModel::mode(c.testHost, c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}

using AppModelTest = AppModelFixture;

// start() is called twice to show that settings observation is armed once: exactly two
// SettingsGroupApplier children exist afterwards. Before start, graphDuration still shows the
// default 60 rather than the prepared 120.
TEST_F(AppModelTest, InertModelAppliesOnlyMeasurementAndDisplayOnceStarted)
{
    make(Mode::inert, [](AppSettings& s) {
        s.setWeighting(FrequencyWeighting::c);
        s.setGraphDuration(120);
        s.setFeedbackWarningEnabled(false);
        s.setRecordsLevelHistory(false);
    });
    turn();
    EXPECT_FALSE(model->sources().hasStarted()) << "an inert model waits for its window";
    EXPECT_EQ(model->meter().graphDuration(), 60);
    EXPECT_FALSE(model->sessions().archivesSessions());

    model->sources().start();
    model->sources().start();
    turn();
    EXPECT_EQ(model->meter().graphDuration(), 120);
    EXPECT_FALSE(model->meter().detectsFeedback());
    EXPECT_FALSE(model->sessions().recordsLevelHistory());
    // C comes from the prepared weighting and Fast from the default response.
    EXPECT_EQ(model->sessions().meterSetting(), "C / Fast");
    EXPECT_EQ(model->settingsApplication().findChildren<SettingsGroupApplier*>().size(), 2u) << "observations armed once";
    // The inert model connects nothing: QLab reads disconnected, no audio engine or simulator
    // exists and no update is offered.
    EXPECT_EQ(model->qlab().state(), QLabClient::State::disconnected);
    EXPECT_TRUE(backend->engines.empty());
    EXPECT_EQ(model->sources().simulator(), nullptr);
    EXPECT_FALSE(model->updater().isAvailable());
}

TEST_F(AppModelTest, StartedCuesMarkTheGraphAndReachTheSession)
{
    make(Mode::inert);
    model->sources().start();
    model->sessionController().startSession("Cues");
    const QLabCue numbered = cue("a", "3", "Go");
    const QLabCue unnumbered = cue("b", "", "Sound");

    // A running cue with a number is labelled as number then name, and one without a number by its
    // name alone. An empty cue list clears the label without adding a marker, so two markers
    // remain.
    model->qlab().simulate(QLabClient::State::connected, QStringLiteral("W"), {numbered});
    EXPECT_EQ(model->display().currentCueLabel(), "3 Go");
    clock.advance(Seconds(1));
    model->qlab().simulate(QLabClient::State::connected, QStringLiteral("W"), {unnumbered});
    EXPECT_EQ(model->display().currentCueLabel(), "Sound");
    model->qlab().simulate(QLabClient::State::connected, QStringLiteral("W"), {});
    EXPECT_EQ(model->display().currentCueLabel(), std::nullopt);

    // Each marker takes the cue number, or the name when the number is empty, and the clock time
    // the cue started: t0, then one second later.
    const GraphMarkers& markers = model->meter().markers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].label, "3");
    EXPECT_EQ(markers[0].date, t0);
    EXPECT_EQ(markers[1].label, "Sound");
    EXPECT_EQ(markers[1].date, at(1));

    const std::optional<ShowSession> ended = model->sessionController().finishSession();
    ASSERT_TRUE(ended);
    ASSERT_EQ(ended->cues.size(), 2u);
    EXPECT_EQ(ended->cues[0].number, "3");
}

TEST_F(AppModelTest, DisplayPropertiesReadThisStationsSettings)
{
    make(Mode::inert, [](AppSettings& s) {
        s.setWeighting(FrequencyWeighting::c);
        s.setResponse(TimeWeighting::slow);
        s.setDanteMonitoringEnabled(false);
        s.setTimecodeFallbackRate(TimecodeRate::fps2997Drop);
    });
    // The display spells the response in capitals, unlike the settings' own meterSetting text such
    // as C / Slow.
    EXPECT_EQ(model->display().meterSetting(), std::pair(QString("C"), QString("SLOW")));
    EXPECT_FALSE(model->display().isCalibrated());
    EXPECT_FALSE(model->display().showsDante());
    EXPECT_TRUE(model->display().showsMicAlerts());
    EXPECT_EQ(model->display().timecodeFallbackRate(), TimecodeRate::fps2997Drop);
    EXPECT_TRUE(model->display().isMirrorLive());

    // One setting change yields exactly one DisplayState::changed.
    QSignalSpy display(&model->display(), &DisplayState::changed);
    settings->setWeighting(FrequencyWeighting::a);
    EXPECT_EQ(display.count(), 1);
}

TEST_F(AppModelTest, LiveModelStartsItselfAndFollowsTheInputSettings)
{
    make(Mode::live);
    // A live model starts capture without sources().start(); waitUntil polls until the scripted
    // backend reports a running engine.
    ASSERT_TRUE(waitUntil([&] { return backend->runningEngine() != nullptr; }, test::patience));
    EXPECT_TRUE(model->sources().hasStarted());
    EXPECT_EQ(model->audio().status(), AudioInput::Status::running);
    EXPECT_EQ(model->qlab().state(), QLabClient::State::off) << "QLab disabled shows off";

    model->intervalRouter().ingest(interval(75), clock.now());
    ASSERT_TRUE(model->meter().level());
    const std::size_t engines = backend->engines.size();
    // Changing the channel builds a new engine, so the count grows, and drops the meter's level so
    // that old readings are not shown for the new input.
    settings->setInputChannel(1);
    turn();
    EXPECT_GT(backend->engines.size(), engines) << "a new channel restarts capture";
    EXPECT_FALSE(model->meter().level()) << "the meter starts empty for the new input";

    settings->setInputDeviceUID("usb-uid");
    turn();
    ASSERT_TRUE(backend->runningEngine());
    EXPECT_EQ(backend->runningEngine()->device.uid, "usb-uid");

    model->sources().restartAudio();
    turn();
    EXPECT_EQ(model->audio().status(), AudioInput::Status::running);
}

TEST_F(AppModelTest, AnInputThatStopsMeasuringLeavesNoFrozenReadingsButKeepsTheStatistics)
{
    make(Mode::live);
    ASSERT_TRUE(waitUntil([&] { return backend->runningEngine() != nullptr; }, test::patience));
    MeasurementInterval measured = interval(75);
    measured.spectrum = flatSpectrum(60, 1000.0);
    // Five intervals 0.1 s apart give the meter a level, band levels, a dominant frequency and
    // graph points, all of which should be lost below.
    for (int i = 0; i < 5; ++i) {
        model->intervalRouter().ingest(measured, clock.now());
        clock.advance(Seconds(0.1));
    }
    MeterModel& meter = model->meter();
    ASSERT_TRUE(meter.level() && meter.bandLevels() && meter.dominantFrequency() && !meter.graphPoints().empty());
    const LevelStatistics statistics = meter.statistics();

    // The sound server goes away.
    backend->answers = false;
    backend->announceDeviceChange();
    ASSERT_TRUE(waitUntil([&] { return model->audio().status() == AudioInput::Status::deviceUnavailable; },
        test::patience));
    EXPECT_FALSE(meter.level());
    EXPECT_FALSE(meter.bandLevels());
    EXPECT_FALSE(meter.dominantFrequency());
    EXPECT_TRUE(meter.graphPoints().empty());
    EXPECT_EQ(meter.spectrogram().count(), 0);
    EXPECT_EQ(meter.statistics(), statistics) << "the show's statistics are no frozen reading";
}

TEST_F(AppModelTest, QLabSettingsReachTheClientWithTheHostTrimmedAndThePortClamped)
{
    FakeQLab qlab;
    // Port 65535 is the highest TCP port, so seeing the stored 70000 reach this server shows the
    // clamp; the test skips when the port is taken.
    if (!qlab.listen(65535))
        GTEST_SKIP() << "port 65535 is in use on this machine";
    AppModelEnvironment environment;
    environment.qlabTiming.configureDelay = std::chrono::milliseconds(0);
    make(
        Mode::live,
        [](AppSettings& s) {
            // The tab and the spaces around the host must be trimmed before connecting.
            s.setQlabHost(" \t127.0.0.1 ");
            s.setQlabPort(70000);
        },
        std::move(environment));
    model->sources().start();
    EXPECT_EQ(model->qlab().state(), QLabClient::State::off);

    settings->setQlabEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return model->qlab().state() == QLabClient::State::connected; },
        test::patience));
    // This is the workspace name the fake server reports.
    EXPECT_EQ(model->qlab().workspaceName(), "Show");

    settings->setQlabEnabled(false);
    turn();
    EXPECT_EQ(model->qlab().state(), QLabClient::State::off);
}

TEST_F(AppModelTest, LiveDanteBrowsingFollowsItsSettingAndKeepsTheRoster)
{
    make(Mode::live);
    model->sources().start();
    // Monitoring is on by default, so start() creates a browser; FOH-Desk becomes the one roster
    // entry.
    ASSERT_NE(dnsSd->browser(), nullptr) << "monitoring is on by default";
    EXPECT_TRUE(model->dante().isRunning());
    dnsSd->browser()->add("FOH-Desk");

    // Switching off destroys the browser but keeps the roster; switching on again makes a second
    // browser rather than reviving the first.
    settings->setDanteMonitoringEnabled(false);
    turn();
    EXPECT_FALSE(model->dante().isRunning());
    EXPECT_EQ(dnsSd->browser(), nullptr);
    EXPECT_EQ(model->dante().devices().size(), 1u) << "switching off keeps what was seen";

    settings->setDanteMonitoringEnabled(true);
    turn();
    EXPECT_TRUE(model->dante().isRunning());
    EXPECT_EQ(dnsSd->browsersMade(), 2);
}

TEST_F(AppModelTest, LiveModelWithDanteOffDoesNotBrowse)
{
    make(Mode::live, [](AppSettings& s) { s.setDanteMonitoringEnabled(false); });
    model->sources().start();
    EXPECT_FALSE(model->dante().isRunning());
    EXPECT_EQ(dnsSd->browsersMade(), 0);
}

TEST_F(AppModelTest, DemoShowsTheSampleDanteRosterWithItsDropoutAndNeverBrowses)
{
    make(Mode::demo);
    model->sources().start();
    const auto devices = model->dante().devices();
    // The demo roster has six devices, the first one offline, and one dropout event dated 42
    // seconds before t0.
    ASSERT_EQ(devices.size(), 6u);
    EXPECT_EQ(devices.front().id, "Stage-Box-2");
    EXPECT_FALSE(devices.front().isOnline);
    ASSERT_EQ(model->dante().events().size(), 1u);
    EXPECT_EQ(model->dante().events().front().kind, DanteEvent::Kind::droppedOut);
    EXPECT_EQ(model->dante().events().front().date, t0 - Seconds(42));

    // Toggling the setting off and on in demo mode must still create no browser.
    settings->setDanteMonitoringEnabled(false);
    settings->setDanteMonitoringEnabled(true);
    turn();
    EXPECT_EQ(dnsSd->browsersMade(), 0) << "the demo's setting changes what is shown, never browsing";
    EXPECT_FALSE(model->dante().isRunning());
}

TEST_F(AppModelTest, InertModelNeitherBrowsesNorShowsDevices)
{
    make(Mode::inert);
    model->sources().start();
    // The inert model makes no browser and its roster stays empty.
    EXPECT_EQ(dnsSd->browsersMade(), 0);
    EXPECT_TRUE(model->dante().devices().empty());
}

} // namespace
} // namespace viruro::test

/*
 * Tests how the settings application applies setting changes. Measurement changes made within one
 * event-loop turn are applied once, and only a change of weighting or microphone correction clears
 * the collected statistics. Display settings reach the meter and the session store. On a secondary
 * station only the measurement and display groups apply, while audio input, QLab and Dante
 * settings wait until it leaves that role. `turn()` runs the event loop so coalesced changes take
 * effect.
 */
#include <QSignalSpy>
#include <QTemporaryDir>

#include "../audio/ScriptedAudioBackend.h"
#include "audio/AudioInput.h"
#include "dante/DanteMonitor.h"
#include "measurement/MeasurementPipeline.h"
#include "model/SettingsApplication.h"
#include "support/SyntheticIntervals.h"
#include "AppModelFixture.h"

namespace viruro::test {
namespace {

using Mode = AppModel::Mode;
using AppModelTest = AppModelFixture;

TEST_F(AppModelTest, MeasurementSettingsAreAppliedOncePerBurstAndResetOnlyForWeightingOrCorrection)
{
    // Starts with Z weighting, so the store reports "Z / Fast".
    make(Mode::inert, [](AppSettings& s) { s.setWeighting(FrequencyWeighting::z); });
    model->sources().start();
    EXPECT_EQ(model->sessions().meterSetting(), "Z / Fast");

    // Feeds two intervals a second apart so statistics are published, makes the change, turns the
    // loop, and tells whether samples remain; false means the change reset the statistics.
    const auto statisticsSurvive = [&](const std::function<void(AppSettings&)>& change) {
        clock.advance(Seconds(1));
        model->intervalRouter().ingest(interval(70), clock.now());
        clock.advance(Seconds(1));
        model->intervalRouter().ingest(interval(70), clock.now()); // publishes the statistics
        EXPECT_GT(model->meter().statistics().sampleCount, 0);
        change(*settings);
        turn();
        return model->meter().statistics().sampleCount > 0;
    };

    QSignalSpy meterSettings(&model->sessions(), &SessionStore::meterSettingChanged);
    // A, Z, then C in one turn: one application, one `meterSettingChanged`, and a reset for the
    // net change from Z to C.
    EXPECT_FALSE(statisticsSurvive([](AppSettings& s) {
        s.setWeighting(FrequencyWeighting::a);
        s.setWeighting(FrequencyWeighting::z);
        s.setWeighting(FrequencyWeighting::c);
    }));
    EXPECT_EQ(meterSettings.count(), 1) << "three changes in one turn are applied once";
    EXPECT_EQ(model->sessions().meterSetting(), "C / Fast");

    // A response change and a calibration offset keep the statistics.
    EXPECT_TRUE(statisticsSurvive([](AppSettings& s) { s.setResponse(TimeWeighting::slow); }));
    EXPECT_EQ(model->sessions().meterSetting(), "C / Slow");
    EXPECT_TRUE(statisticsSurvive([](AppSettings& s) { s.setCalibrationOffset(100); }));

    const MicrophoneCorrection correction("mic.txt", {{100, 1}, {1000, 0}, {10000, -1}});
    // A new correction resets the statistics, the same one set again does not, and clearing it
    // resets them again.
    EXPECT_FALSE(statisticsSurvive([&](AppSettings& s) { s.setMicrophoneCorrection(correction); }));
    EXPECT_EQ(model->sessions().microphoneCorrectionName(), "mic.txt");
    EXPECT_TRUE(statisticsSurvive([&](AppSettings& s) { s.setMicrophoneCorrection(correction); }));
    EXPECT_FALSE(statisticsSurvive([](AppSettings& s) { s.setMicrophoneCorrection(std::nullopt); }));
    EXPECT_EQ(model->sessions().microphoneCorrectionName(), std::nullopt);
}

TEST_F(AppModelTest, DisplaySettingsFollowTheirChanges)
{
    make(Mode::inert);
    model->sources().start();
    settings->setGraphDuration(300);
    settings->setFeedbackWarningEnabled(false);
    settings->setRecordsLevelHistory(false);
    turn();
    EXPECT_EQ(model->meter().graphDuration(), 300);
    EXPECT_FALSE(model->meter().detectsFeedback());
    EXPECT_FALSE(model->sessions().recordsLevelHistory());
}

// The settings application on its own, over real components, on a station that mirrors
// another until the test says otherwise.
TEST(SettingsApplicationAlone, ASecondaryKeepsOnlyTheMeasurementAndDisplayGroupsApplied)
{
    QTemporaryDir folder;
    ManualClock clock{t0};
    AppSettings settings(nullptr, nullptr);
    auto scripted = std::make_unique<ScriptedAudioBackend>();
    // One two-channel device with id 7, also the default, so a primary station would open it.
    scripted->devices = {AppModelFixture::device(7, "mic-uid", "Measurement Mic", 2)};
    scripted->defaultID = 7;
    ScriptedAudioBackend& backend = *scripted;
    AudioInput audio(std::move(scripted), std::make_shared<MeasurementPipeline>(clock));
    MeterModel meter(clock);
    SessionStore sessions(clock, folder.path());
    QLabClientTiming timing;
    timing.configureDelay = std::chrono::hours(1); // never connects during the test
    QLabClient qlab(clock, timing);
    FakeDnsSd dnsSd;
    DanteMonitor dante(dnsSd, clock);
    SettingsApplication application(settings, audio, meter, sessions, qlab, dante);
    bool secondary = true;
    application.isSecondary = [&] { return secondary; };

    // The measurement, display and live-source groups are kept applied, then audio is restarted,
    // all while secondary.
    application.keepMeasurementAndDisplayApplied();
    application.keepLiveSourcesApplied();
    application.restartAudio();
    AppModelFixture::turn();
    EXPECT_TRUE(backend.engines.empty()) << "a secondary captures nothing of its own";
    const QLabClient::State before = qlab.state();
    // The start applies the Dante group once, even on a secondary.
    ASSERT_TRUE(dante.isRunning()) << "the start applies the Dante group once";

    // Gives the meter a level, so reselecting the input would show up as a lost level.
    meter.ingest(interval(70), clock.now());
    // One change in each group: input, QLab, measurement and Dante.
    settings.setInputChannel(1);
    settings.setQlabEnabled(false);
    settings.setWeighting(FrequencyWeighting::c);
    settings.setDanteMonitoringEnabled(false);
    AppModelFixture::turn();
    EXPECT_TRUE(backend.engines.empty());
    EXPECT_TRUE(dante.isRunning()) << "the Dante setting waits until the station leaves the role";
    EXPECT_TRUE(meter.level()) << "no input was reselected, so the meter kept its level";
    EXPECT_EQ(qlab.state(), before) << "the QLab settings wait until the station leaves the role";
    EXPECT_EQ(sessions.meterSetting(), "C / Fast") << "the measurement group applies on every station";

    secondary = false;
    // Leaving the secondary role, a restart opens the device.
    application.restartAudio();
    AppModelFixture::turn();
    ASSERT_TRUE(backend.runningEngine());
    // Any QLab change now applies the whole group, including the earlier disable, so the client is
    // off.
    settings.setQlabPort(1234);
    AppModelFixture::turn();
    EXPECT_EQ(qlab.state(), QLabClient::State::off) << "every QLab setting applies again";
    // Dante is switched on and then off so a real change is seen; it then stops.
    settings.setDanteMonitoringEnabled(true);
    AppModelFixture::turn();
    settings.setDanteMonitoringEnabled(false);
    AppModelFixture::turn();
    EXPECT_FALSE(dante.isRunning()) << "and so does the Dante setting";
}

} // namespace
} // namespace viruro::test

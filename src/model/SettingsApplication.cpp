/*
 * Carries each settings group to the components that use it: each keep call applies its group
 * once, then creates a SettingsGroupApplier that applies it again after the group's change
 * signals. The appliers are children of this object, so they go with it. The input, QLab, Dante
 * and microphone groups test isSecondary when the application runs, so a station that becomes a
 * secondary stops touching its own sources. Applying the measurement group also resets the meter's
 * statistics when the weighting or the microphone correction actually changed.
 */
#include "model/SettingsApplication.h"

#include <algorithm>
#include <limits>

#include "audio/AudioInput.h"
#include "dante/DanteMonitor.h"
#include "measurement/MeasurementPipeline.h"
#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "model/DemoSimulator.h"
#include "meter/MeterModel.h"
#include "sessions/SessionStore.h"
#include "model/SettingsGroupApplier.h"
#include "qlab/QLabClient.h"

namespace viruro {

namespace {

// A negative channel becomes 0 and one beyond int's range becomes INT_MAX.
int channelNumber(qint64 channel)
{
    return static_cast<int>(std::clamp<qint64>(channel, 0, std::numeric_limits<int>::max()));
}

} // namespace

SettingsApplication::SettingsApplication(AppSettings& settings, AudioInput& audio, MeterModel& meter,
    SessionStore& sessions, QLabClient& qlab, DanteMonitor& dante, QObject* parent)
    : QObject(parent), settings_(settings), audio_(audio), meter_(meter), sessions_(sessions), qlab_(qlab), dante_(dante)
{
}

SettingsGroupApplier& SettingsApplication::observe(std::function<void()> apply)
{
    // Owned through its Qt parent; the returned reference lets the caller chain watch calls.
    return *new SettingsGroupApplier(std::move(apply), this);
}

// The first application only records the weighting and correction, which is why it leaves the
// statistics alone.
void SettingsApplication::keepMeasurementAndDisplayApplied()
{
    applyMeasurementSettings();
    applyDisplaySettings();
    AppSettings* s = &settings_;
    observe([this] { applyMeasurementSettings(); })
        .watch(s, &AppSettings::weightingChanged)
        .watch(s, &AppSettings::responseChanged)
        .watch(s, &AppSettings::calibrationOffsetChanged)
        .watch(s, &AppSettings::microphoneCorrectionChanged);
    observe([this] { applyDisplaySettings(); })
        .watch(s, &AppSettings::graphDurationChanged)
        .watch(s, &AppSettings::appearanceChanged)
        .watch(s, &AppSettings::recordsLevelHistoryChanged)
        .watch(s, &AppSettings::feedbackWarningEnabledChanged);
}

// The input group is not applied here; the audio starts through restartAudio.
void SettingsApplication::keepLiveSourcesApplied()
{
    applyQLabSettings();
    applyDanteSettings();
    AppSettings* s = &settings_;
    observe([this] { applyInputSettings(); })
        .watch(s, &AppSettings::inputDeviceUIDChanged)
        .watch(s, &AppSettings::inputChannelChanged);
    observe([this] {
        // The secondary test runs when the queued application does, not when the change arrives.
        if (!onSecondary())
            applyQLabSettings();
    })
        .watch(s, &AppSettings::qlabEnabledChanged)
        .watch(s, &AppSettings::qlabHostChanged)
        .watch(s, &AppSettings::qlabPortChanged)
        .watch(s, &AppSettings::qlabPasscodeChanged)
        .watch(s, &AppSettings::qlabWorkspaceChanged);
    observe([this] {
        if (!onSecondary())
            applyDanteSettings();
    }).watch(s, &AppSettings::danteMonitoringEnabledChanged);
}

void SettingsApplication::keepMicrophonesApplied(MicMonitor& mics)
{
    // Stored first, since applyMicrophoneSettings does nothing while mics_ is unset.
    mics_ = &mics;
    applyMicrophoneSettings();
    AppSettings* s = &settings_;
    observe([this] { applyMicrophoneSettings(); })
        .watch(s, &AppSettings::micLowBatteryWarningsChanged)
        .watch(s, &AppSettings::micMonitoringEnabledChanged);
}

void SettingsApplication::applyMicrophoneSettings()
{
    if (!mics_ || onSecondary())
        return;
    mics_->setWarnsAboutLowBattery(settings_.micLowBatteryWarnings());
    mics_->setEnabled(settings_.micMonitoringEnabled());
}

void SettingsApplication::applyMeasurementSettings()
{
    const AppSettings& s = settings_;
    audio_.pipeline()->configure(s.weighting(), s.response(), s.calibrationOffset(), s.microphoneCorrection());
    if (simulator_)
        simulator_->configure(s.weighting(), s.response(), s.calibrationOffset());
    sessions_.setMeterSetting(s.meterSetting());
    sessions_.setMicrophoneCorrectionName(
        s.microphoneCorrection() ? OptionalString(QString::fromStdString(s.microphoneCorrection()->name))
                                 : std::nullopt);
    // Resets only after an earlier application and only when the weighting or correction differs;
    // a new response or calibration offset keeps the statistics.
    if (appliedWeighting_ && (*appliedWeighting_ != s.weighting() || appliedCorrection_ != s.microphoneCorrection()))
        meter_.resetStatistics();
    appliedWeighting_ = s.weighting();
    appliedCorrection_ = s.microphoneCorrection();
}

void SettingsApplication::applyDisplaySettings()
{
    // The application's appearance follows the same setting in the application shell,
    // which owns the palette.
    meter_.setGraphDuration(settings_.graphDuration());
    meter_.setDetectsFeedback(settings_.feedbackWarningEnabled());
    sessions_.setRecordsLevelHistory(settings_.recordsLevelHistory());
}

void SettingsApplication::applyQLabSettings()
{
    const AppSettings& s = settings_;
    qlab_.configure(s.qlabEnabled(), s.qlabHost(), s.qlabPort(), s.qlabPasscode(), s.qlabWorkspace());
}

void SettingsApplication::applyDanteSettings()
{
    dante_.setEnabled(settings_.danteMonitoringEnabled());
}

void SettingsApplication::applyInputSettings()
{
    if (onSecondary())
        return;
    audio_.select(settings_.inputDeviceUID(), channelNumber(settings_.inputChannel()));
    // Readings from the previous input would otherwise mix with the new one's.
    meter_.resetAll();
}

void SettingsApplication::restartAudio()
{
    if (onSecondary())
        return;
    // Queued with this as its context, so the start runs on the next main-loop turn and is dropped
    // if this object is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this] { audio_.start(settings_.inputDeviceUID(), channelNumber(settings_.inputChannel())); },
        Qt::QueuedConnection);
}

} // namespace viruro

#pragma once

#include <functional>
#include <optional>

#include <QObject>

#include "measurement/filters/FrequencyWeighting.h"
#include "measurement/filters/MicrophoneCorrection.h"

namespace viruro {

class AppSettings;
class AudioInput;
class DanteMonitor;
class DemoSimulator;
class MeterModel;
class MicMonitor;
class QLabClient;
class SessionStore;
class SettingsGroupApplier;

// Carries each group of settings to the components that use it, once and again after every
// change of the group (a burst of changes within one main-loop turn is applied once).
// Main thread only.
class SettingsApplication final : public QObject {
    Q_OBJECT

public:
    // Applies the owner's settings to the owner's components; all of them outlive it.
    SettingsApplication(AppSettings& settings, AudioInput& audio, MeterModel& meter, SessionStore& sessions,
        QLabClient& qlab, DanteMonitor& dante, QObject* parent = nullptr);

    // Whether this station only mirrors another, so its own sources stay as they are; none:
    // it never does.
    std::function<bool()> isSecondary;
    // The demo simulator, which takes the measurement settings too; none outside demo mode.
    // It outlives this object or is replaced before it goes.
    void setSimulator(DemoSimulator* simulator) { simulator_ = simulator; }

    // Every mode: the measurement and display groups, without resetting the statistics.
    void keepMeasurementAndDisplayApplied();
    // Live mode: the QLab and Dante groups now; the input, QLab and Dante groups after every
    // change, except on a crew secondary.
    void keepLiveSourcesApplied();
    // Starts the audio input on the stored device and channel on the next main-loop turn,
    // except on a crew secondary.
    void restartAudio();
    // Live mode: the microphone group now and after every change, except on a crew
    // secondary. `mics` outlives this object.
    void keepMicrophonesApplied(MicMonitor& mics);
    // The low-battery warnings, then monitoring on or off, as the settings say; nothing on
    // a crew secondary or before keepMicrophonesApplied.
    void applyMicrophoneSettings();
    // The QLab client connects, reconnects or switches off as the settings say.
    void applyQLabSettings();
    // Dante browsing on or off as the setting says.
    void applyDanteSettings();

private:
    bool onSecondary() const { return isSecondary && isSecondary(); }
    SettingsGroupApplier& observe(std::function<void()> apply);
    void applyMeasurementSettings();
    void applyDisplaySettings();
    void applyInputSettings();

    AppSettings& settings_;
    AudioInput& audio_;
    MeterModel& meter_;
    SessionStore& sessions_;
    QLabClient& qlab_;
    DanteMonitor& dante_;
    DemoSimulator* simulator_ = nullptr;
    MicMonitor* mics_ = nullptr;

    // What the pipeline measures with since the last application; none before the first.
    std::optional<FrequencyWeighting> appliedWeighting_;
    std::optional<MicrophoneCorrection> appliedCorrection_;
};

} // namespace viruro

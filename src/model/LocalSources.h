#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <vector>

#include <QString>

#include "common/Clock.h"
#include "model/DemoSimulator.h"
#include "model/RunMode.h"

namespace viruro {

class AppSettings;
class AudioInput;
class CrewMirror;
class DanteMonitor;
class IntervalRouter;
class MicMonitor;
class QLabClient;
class SessionController;
class SettingsApplication;

// This station's own sources as the run mode has them: live mode keeps the audio input,
// QLab, Dante and the microphones applied from the settings, demo mode runs the simulator
// with the sample Dante roster and microphone dropout, inert mode starts nothing. A crew
// secondary sets them aside and starts them again on leaving the role. Main thread only.
class LocalSources final : private DemoSimulator::Target {
public:
    // The owner's components, which outlive it.
    struct Components {
        AppSettings& settings;
        SettingsApplication& settingsApplication;
        AudioInput& audio;
        QLabClient& qlab;
        DanteMonitor& dante;
        MicMonitor& mics;
        CrewMirror& crewMirror;
        SessionController& sessionController;
        IntervalRouter& intervalRouter;
    };

    // `shareInterval`: how often a crew primary shares a snapshot of its display state.
    LocalSources(RunMode mode, Components components, const Clock& clock, std::chrono::milliseconds demoTickInterval,
        std::chrono::milliseconds shareInterval);
    LocalSources(const LocalSources&) = delete;
    LocalSources& operator=(const LocalSources&) = delete;

    // Applies the settings and starts the sources of the run mode; only the first call does
    // anything.
    void start();
    bool hasStarted() const { return hasStarted_; }
    // The demo simulator: present in demo mode once started.
    DemoSimulator* simulator() const { return simulator_.get(); }

    // Sets the audio input and the simulator aside, for the crew-secondary role.
    void stop();
    // Starts again what stop() set aside, with the Dante and microphone sources.
    void restart();
    // Live mode only, and not on a crew secondary: starts the audio input on the stored
    // device and channel on the next main-loop turn.
    void restartAudio();
    // In live mode browsing as the setting says (not on a crew secondary), in demo mode the
    // sample roster.
    void startDante();
    // In live mode monitoring as the settings say (not on a crew secondary), in demo mode the
    // sample dropout. Leaving the crew-secondary role calls it after the mirrored issues are
    // emptied.
    void startMicrophones();

private:
    void showDemoQLab(const QString& workspace, const std::vector<QLabCue>& cues) override;
    void recordDemoAudio(
        std::span<const float> samples, double sampleRate, const MeasurementInterval& interval) override;
    void ingest(const MeasurementInterval& interval, Date date) override;

    const RunMode mode_;
    const Components components_;
    const Clock& clock_;
    const std::chrono::milliseconds demoTickInterval_;
    const std::chrono::milliseconds shareInterval_;
    std::unique_ptr<DemoSimulator> simulator_;
    bool hasStarted_ = false;
};

} // namespace viruro

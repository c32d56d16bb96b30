/*
 * Starts this station's own sources for the run mode, always through the owner's components.
 * start() runs once: it applies measurement and display settings in every mode, then the live
 * sources and microphones in live mode, or in demo mode a simulator whose Target is this object,
 * so its private overrides forward QLab state, audio and intervals onward. stop() and restart()
 * let the crew-secondary role set audio and the simulator aside and bring them back.
 */
#include "model/LocalSources.h"

#include "audio/AudioInput.h"
#include "dante/DanteMonitor.h"
#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "model/CrewMirror.h"
#include "model/IntervalRouter.h"
#include "model/SessionController.h"
#include "model/SettingsApplication.h"
#include "qlab/QLabClient.h"

namespace viruro {

LocalSources::LocalSources(RunMode mode, Components components, const Clock& clock,
    std::chrono::milliseconds demoTickInterval, std::chrono::milliseconds shareInterval)
    : mode_(mode),
      components_(components),
      clock_(clock),
      demoTickInterval_(demoTickInterval),
      shareInterval_(shareInterval)
{
}

void LocalSources::start()
{
    if (hasStarted_)
        return;
    hasStarted_ = true;

    SettingsApplication& application = components_.settingsApplication;
    application.keepMeasurementAndDisplayApplied();
    // Inert mode returns here, so it never reaches the crew setup or the sharing below.
    switch (mode_) {
    case RunMode::inert:
        return;
    case RunMode::live:
        application.keepLiveSourcesApplied();
        application.keepMicrophonesApplied(components_.mics);
        break;
    case RunMode::demo: {
        // The simulator reports through this object's private Target overrides, which hand
        // everything to the QLab client, session controller and interval router.
        simulator_ = std::make_unique<DemoSimulator>(
            static_cast<DemoSimulator::Target&>(*this), clock_, demoTickInterval_);
        application.setSimulator(simulator_.get());
        const AppSettings& settings = components_.settings;
        // Seeded with the stored weighting, response and calibration offset before it starts.
        simulator_->configure(settings.weighting(), settings.response(), settings.calibrationOffset());
        simulator_->start();
        startDante();
        startMicrophones();
        break;
    }
    }
    // A station that comes up as a crew secondary never starts its own audio input.
    components_.crewMirror.keepCrewApplied();
    // Does nothing in demo mode; only live mode restarts the audio input.
    restartAudio();
    components_.crewMirror.startSharing(shareInterval_);
}

void LocalSources::stop()
{
    components_.audio.stop();
    if (simulator_)
        simulator_->stop();
}

void LocalSources::restart()
{
    switch (mode_) {
    case RunMode::inert:
        return;
    case RunMode::live:
        restartAudio();
        components_.settingsApplication.applyQLabSettings();
        break;
    case RunMode::demo:
        // Null until start() has run in demo mode, so an earlier restart leaves the simulator
        // alone.
        if (simulator_)
            simulator_->start();
        break;
    }
    // Reached only in live and demo modes, so Dante and the microphones come back in both.
    startDante();
    startMicrophones();
}

void LocalSources::restartAudio()
{
    if (mode_ == RunMode::live)
        components_.settingsApplication.restartAudio();
}

void LocalSources::startDante()
{
    switch (mode_) {
    case RunMode::inert:
        return;
    case RunMode::live:
        // A crew secondary leaves Dante unapplied; demo mode simulates the roster regardless.
        if (!components_.crewMirror.isSecondary())
            components_.settingsApplication.applyDanteSettings();
        return;
    case RunMode::demo:
        components_.dante.simulate(DemoSimulator::sampleDanteRoster(true, clock_.now()));
        return;
    }
}

void LocalSources::startMicrophones()
{
    switch (mode_) {
    case RunMode::inert:
        return;
    case RunMode::live:
        components_.settingsApplication.applyMicrophoneSettings();
        return;
    case RunMode::demo:
        components_.mics.simulate({DemoSimulator::sampleMicIssue(clock_.now())});
        return;
    }
}

void LocalSources::showDemoQLab(const QString& workspace, const std::vector<QLabCue>& cues)
{
    components_.qlab.simulate(QLabClient::State::connected, workspace, cues);
}

void LocalSources::recordDemoAudio(
    std::span<const float> samples, double sampleRate, const MeasurementInterval& interval)
{
    components_.sessionController.recordDemoAudio(samples, sampleRate, interval);
}

void LocalSources::ingest(const MeasurementInterval& interval, Date date)
{
    // Demo intervals take the same route as local ones, so the router's secondary check drops them
    // too.
    components_.intervalRouter.ingest(interval, date);
}

} // namespace viruro

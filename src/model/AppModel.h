#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include <QObject>
#include <QString>
#include <QStringList>

#include "audio/AudioBackend.h"
#include "audio/AudioInput.h"
#include "common/Clock.h"
#include "common/Date.h"
#include "crew/CrewLink.h"
#include "crew/CrewLinkOptions.h"
#include "dante/DanteMonitor.h"
#include "dante/DanteMonitorTiming.h"
#include "measurement/CalibrationResult.h"
#include "measurement/MeasurementInterval.h"
#include "mics/MicIssue.h"
#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/CalibrationController.h"
#include "model/CrewMirror.h"
#include "model/DemoSimulator.h"
#include "model/IntervalRouter.h"
#include "meter/MeterModel.h"
#include "model/SessionController.h"
#include "sessions/SessionStore.h"
#include "sessions/ShowSession.h"
#include "network/DnsSd.h"
#include "qlab/QLabClient.h"
#include "qlab/QLabClientTiming.h"
#include "qlab/TimecodeRate.h"

namespace viruro {

class RecordingLibrary;
class SecretStore;
class SettingsApplication;
class SettingsFile;

// What the root model is built on besides its settings. The defaults are the real machine:
// the application clock, the sound server, the user's "Sessions" folder and settings file.
// Tests replace any of them.
struct AppModelEnvironment {
    // Every "now" of the model and its components; outlives the model.
    const Clock* clock = nullptr;
    // The live input's back end; none: the sound server.
    std::unique_ptr<AudioBackend> audioBackend;
    // The recording library ("Sessions"); none: the user's.
    std::optional<QString> libraryFolder;
    // Keeps the update checker's preference; none: the user's settings file (live mode).
    std::shared_ptr<SettingsFile> preferences;
    // The update feed; none: the address the program was built with.
    std::optional<QString> updateFeed;
    QLabClientTiming qlabTiming;
    // Service discovery for the Dante monitor and the crew link; none: the Avahi daemon.
    std::unique_ptr<DnsSd> dnsSd;
    DanteMonitorTiming danteTiming;
    std::chrono::milliseconds demoTickInterval{100};
    // The step of a calibration measurement.
    std::chrono::milliseconds calibrationStep{100};
    // Keeps the microphone receivers and their certificate pins; none: the user's settings
    // file (in inert mode: nothing is kept).
    std::shared_ptr<SettingsFile> micDefaults;
    // The EW-DX receivers' passwords; none: the keychain (in inert mode: none at all).
    std::shared_ptr<SecretStore> micSecrets;
    MicMonitorOptions micOptions;
    CrewLinkOptions crewOptions;
    // How often a crew primary shares a snapshot of its display state.
    std::chrono::milliseconds shareInterval{500};
};

// The root of the program: one per process, living until it ends. It owns every component
// and wires them together: the settings application keeps each group of settings applied,
// the interval router hands every measurement interval on, and the session and calibration
// controllers carry the actions that windows and menu commands call (the root forwards
// them under their usual names). It keeps the window-level state and derives the display
// state. Views read its state and its components directly. Main thread only.
//
// On a crew secondary it shows the primary's state instead of its own: the crew mirror feeds
// the meter, the session, QLab, Dante and the microphones from the primary, and the display
// properties read the primary's snapshot.
class AppModel final : public QObject, private DemoSimulator::Target {
    Q_OBJECT
    Q_PROPERTY(viruro::AppModel::Mode mode READ mode CONSTANT)
    Q_PROPERTY(bool isPresentingNewSession READ isPresentingNewSession WRITE setIsPresentingNewSession NOTIFY
            isPresentingNewSessionChanged)
    Q_PROPERTY(viruro::OptionalShowSession presentedSummary READ presentedSummary WRITE setPresentedSummary NOTIFY
            presentedSummaryChanged)
    Q_PROPERTY(viruro::OptionalString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(viruro::OptionalString selectedRecordingName READ selectedRecordingName WRITE setSelectedRecordingName
            NOTIFY selectedRecordingNameChanged)
    Q_PROPERTY(viruro::OptionalString recordingWarning READ recordingWarning NOTIFY recordingWarningChanged)
    Q_PROPERTY(bool isSessionActive READ isSessionActive NOTIFY isSessionActiveChanged)
    Q_PROPERTY(bool canExport READ canExport NOTIFY canExportChanged)
    Q_PROPERTY(viruro::OptionalMirrorState mirror READ mirror NOTIFY mirrorChanged)
    Q_PROPERTY(bool isMirrorLive READ isMirrorLive NOTIFY isMirrorLiveChanged)

public:
    enum class Mode { live, demo, inert };
    Q_ENUM(Mode)

    // Inert under a test host (the environment holds "XCTestConfigurationFilePath"), else
    // demo when one argument is exactly "-demo", else live.
    static Mode currentMode(const QStringList& arguments);
    static Mode mode(bool underTestHost, const QStringList& arguments);

    // Builds and wires every component. Without `settings`, the store on the user's
    // settings file and keychain (in inert mode: defaults, nothing written). Except in
    // inert mode it starts itself on the next main-loop turn and ends the active session
    // when the application is about to quit.
    explicit AppModel(Mode mode, std::unique_ptr<AppSettings> settings = nullptr,
        AppModelEnvironment environment = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // Applies the settings and starts the sources of the run mode; only the first call does
    // anything.
    void start();
    bool hasStarted() const { return hasStarted_; }

    Mode mode() const { return mode_; }
    AppSettings& settings() const { return *settings_; }
    AudioInput& audio() const { return *audio_; }
    MeterModel& meter() const { return *meter_; }
    QLabClient& qlab() const { return *qlab_; }
    SessionStore& sessions() const { return *sessions_; }
    DanteMonitor& dante() const { return *dante_; }
    CrewLink& crew() const { return *crew_; }
    CrewMirror& crewMirror() const { return *crewMirror_; }
    MicMonitor& mics() const { return *mics_; }
    AppUpdater& updater() const { return *updater_; }
    RecordingLibrary& library() const { return *library_; }
    const Clock& clock() const { return clock_; }
    // The demo simulator: present in demo mode once started.
    DemoSimulator* simulator() const { return simulator_.get(); }
    SessionController& sessionController() const { return *sessionController_; }
    CalibrationController& calibrationController() const { return *calibrationController_; }
    IntervalRouter& intervalRouter() const { return *intervalRouter_; }

    // Window-level state.
    bool isPresentingNewSession() const { return isPresentingNewSession_; }
    void setIsPresentingNewSession(bool value);
    const OptionalShowSession& presentedSummary() const { return presentedSummary_; }
    void setPresentedSummary(const OptionalShowSession& value);
    const OptionalString& errorMessage() const { return errorMessage_; }
    void setErrorMessage(const OptionalString& value);
    const OptionalString& selectedRecordingName() const { return selectedRecordingName_; }
    void setSelectedRecordingName(const OptionalString& value);
    const OptionalString& recordingWarning() const { return sessionController_->recordingWarning(); }

    // Derived display state.
    bool isSecondary() const { return crew_->role() == CrewRole::secondary; }
    // The last snapshot from the crew primary, on a secondary only.
    const OptionalMirrorState& mirror() const { return crewMirror_->mirror(); }
    // False on a secondary whose primary's intervals stopped arriving.
    bool isMirrorLive() const { return !isSecondary() || crew_->isReceiving(); }
    // The weighting symbol ("A", "C", "Z") and "FAST" or "SLOW"; on a secondary the
    // primary's meter setting once its snapshot arrived.
    std::pair<QString, QString> displayMeterSetting() const;
    bool displayIsCalibrated() const;
    bool showsDante() const;
    bool showsMicAlerts() const;
    TimecodeRate timecodeFallbackRate() const;
    // The first running cue's number and display name, each left out when empty.
    std::optional<QString> currentCueLabel() const;
    // Sessions are recorded: not inert, and the setting is on.
    bool recordsSessions() const;
    bool isSessionActive() const { return sessionController_->isSessionActive(); }
    // A session runs or has ended during this run.
    bool canExport() const { return sessionController_->canExport(); }

    // One local interval, dated by the caller; see IntervalRouter.
    void ingest(const MeasurementInterval& interval, Date date) override { intervalRouter_->ingest(interval, date); }

    // Live mode only, and not on a crew secondary: starts the audio input on the stored
    // device and channel on the next main-loop turn.
    void restartAudio();

    // The microphone source of the run mode: in live mode monitoring as the settings say
    // (not on a crew secondary), in demo mode the sample dropout. Start-up calls it, and so
    // does leaving the crew-secondary role, after the mirrored issues are emptied.
    void startMicrophones();
    // The Dante source of the run mode: in live mode browsing as the setting says (not on a
    // crew secondary), in demo mode the sample roster.
    void startDante();
    // The demo's microphone dropout, beginning at `now`.
    static MicIssue sampleMicIssue(Date now);

    // Session actions; see SessionController.
    void requestNewSession();
    void startSession(const QString& name) { sessionController_->startSession(name); }
    // Ends the active session and presents its summary once its recording is written.
    void endSession();
    std::optional<ShowSession> finishSession() { return sessionController_->finishSession(); }
    void recordDemoAudio(
        std::span<const float> samples, double sampleRate, const MeasurementInterval& interval) override
    {
        sessionController_->recordDemoAudio(samples, sampleRate, interval);
    }
    void selectRecording(const ShowSession& session);
    void exportSession() { sessionController_->exportSession(); }
    void exportCSV(const ShowSession& session, bool levels) { sessionController_->exportCSV(session, levels); }

    // Calibration actions; see CalibrationController.
    void measureCalibration(
        double duration, CalibrationController::Progress progress, CalibrationController::Completion completion)
    {
        calibrationController_->measure(duration, std::move(progress), std::move(completion));
    }
    void cancelCalibration() { calibrationController_->cancel(); }
    bool isMeasuringCalibration() const { return calibrationController_->isMeasuring(); }
    void setCalibrating(bool calibrating) { calibrationController_->setCalibrating(calibrating); }
    void applyCalibration(double offset) { calibrationController_->apply(offset); }

signals:
    void isPresentingNewSessionChanged();
    void presentedSummaryChanged();
    void errorMessageChanged();
    void selectedRecordingNameChanged();
    void recordingWarningChanged();
    void isSessionActiveChanged();
    void canExportChanged();
    void mirrorChanged();
    void isMirrorLiveChanged();
    // displayMeterSetting, displayIsCalibrated, showsDante, showsMicAlerts or
    // timecodeFallbackRate may read differently.
    void displayStateChanged();

private:
    void showDemoQLab(const QString& workspace, const std::vector<QLabCue>& cues) override;

    void wireComponents();
    void wireCrew();
    void stopLocalSources();
    void restartLocalSources();
    void wireControllers();
    void watchDerivedState();

    const Mode mode_;
    const Clock& clock_;
    const QString libraryFolder_;
    const std::chrono::milliseconds demoTickInterval_;
    const std::chrono::milliseconds shareInterval_;

    // The components, then what works on them: destroyed in the opposite order.
    std::unique_ptr<AudioInput> audio_;
    std::unique_ptr<MeterModel> meter_;
    std::unique_ptr<QLabClient> qlab_;
    std::unique_ptr<SessionStore> sessions_;
    std::unique_ptr<DnsSd> dnsSd_;
    std::unique_ptr<DanteMonitor> dante_;
    std::unique_ptr<RecordingLibrary> library_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<MicMonitor> mics_;
    std::unique_ptr<CrewLink> crew_;
    std::unique_ptr<CrewMirror> crewMirror_;
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<SettingsApplication> settingsApplication_;
    std::unique_ptr<SessionController> sessionController_;
    std::unique_ptr<CalibrationController> calibrationController_;
    std::unique_ptr<IntervalRouter> intervalRouter_;
    std::unique_ptr<DemoSimulator> simulator_;

    bool isPresentingNewSession_ = false;
    OptionalShowSession presentedSummary_;
    std::optional<Uuid> summaryPending_; // the ended session whose summary waits for its recording
    OptionalString errorMessage_;
    OptionalString selectedRecordingName_;
    bool hasStarted_ = false;
};

} // namespace viruro

#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "audio/AudioBackend.h"
#include "audio/AudioInput.h"
#include "common/Clock.h"
#include "common/Uuid.h"
#include "crew/CrewLink.h"
#include "crew/CrewLinkOptions.h"
#include "dante/DanteMonitor.h"
#include "dante/DanteMonitorTiming.h"
#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/CalibrationController.h"
#include "model/CrewMirror.h"
#include "model/DisplayState.h"
#include "model/IntervalRouter.h"
#include "model/LocalSources.h"
#include "meter/MeterModel.h"
#include "model/RunMode.h"
#include "model/SessionController.h"
#include "model/SettingsApplication.h"
#include "sessions/SessionStore.h"
#include "sessions/ShowSession.h"
#include "network/DnsSd.h"
#include "qlab/QLabClient.h"
#include "qlab/QLabClientTiming.h"

namespace viruro {

class RecordingLibrary;
class SecretStore;
class SettingsFile;

// What the root model is built on besides its settings. The clock is required; the other
// defaults are the real machine: the sound server, the user's "Sessions" folder, the keychain.
// Tests replace any of them.
struct AppModelEnvironment {
    // Every "now" of the model and its components; outlives the model.
    const Clock* clock = nullptr;
    // Keeps the settings (unless the model is given its own), the microphone receivers and,
    // in live mode, the update checker's preference; none: nothing of them is kept. The
    // application opens the user's file once. An inert model keeps nothing.
    std::shared_ptr<SettingsFile> settingsFile;
    // The live input's back end; none: the sound server.
    std::unique_ptr<AudioBackend> audioBackend;
    // The recording library ("Sessions"); none: the user's.
    std::optional<QString> libraryFolder;
    // The update feed; none: the address the program was built with.
    std::optional<QString> updateFeed;
    QLabClientTiming qlabTiming;
    // Service discovery for the Dante monitor and the crew link; none: the Avahi daemon.
    std::unique_ptr<DnsSd> dnsSd;
    DanteMonitorTiming danteTiming;
    std::chrono::milliseconds demoTickInterval{100};
    // The step of a calibration measurement.
    std::chrono::milliseconds calibrationStep{100};
    // The EW-DX receivers' passwords; none: the keychain (in inert mode: none at all).
    std::shared_ptr<SecretStore> micSecrets;
    MicMonitorOptions micOptions;
    CrewLinkOptions crewOptions;
    // How often a crew primary shares a snapshot of its display state.
    std::chrono::milliseconds shareInterval{500};
};

// The root of the program: one per process, living until it ends. It owns every component
// and wires them together: the settings application keeps each group of settings applied,
// the interval router hands every measurement interval on, the session and calibration
// controllers carry the actions that windows and menu commands call, the local sources start
// what the run mode has, and the display state tells what the main window shows. It keeps the
// window-level state. Views read its state and its components directly. Main thread only.
//
// On a crew secondary it shows the primary's state instead of its own: the crew mirror feeds
// the meter, the session, QLab, Dante and the microphones from the primary, and the display
// state reads the primary's snapshot.
class AppModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(viruro::RunMode mode READ mode CONSTANT)
    Q_PROPERTY(bool isPresentingNewSession READ isPresentingNewSession WRITE setIsPresentingNewSession NOTIFY
            isPresentingNewSessionChanged)
    Q_PROPERTY(viruro::OptionalShowSession presentedSummary READ presentedSummary WRITE setPresentedSummary NOTIFY
            presentedSummaryChanged)
    Q_PROPERTY(viruro::OptionalString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(viruro::OptionalString selectedRecordingName READ selectedRecordingName WRITE setSelectedRecordingName
            NOTIFY selectedRecordingNameChanged)

public:
    using Mode = RunMode;

    // Inert under a test host (the environment holds "XCTestConfigurationFilePath"), else
    // demo when one argument is exactly "-demo", else live.
    static Mode currentMode(const QStringList& arguments);
    static Mode mode(bool underTestHost, const QStringList& arguments);

    // Builds and wires every component. Without `settings`, the store on the environment's
    // settings file and the keychain (in inert mode: defaults, nothing written). Except in
    // inert mode it starts its sources on the next main-loop turn and ends the active session
    // when the application is about to quit.
    AppModel(Mode mode, std::unique_ptr<AppSettings> settings, AppModelEnvironment environment,
        QObject* parent = nullptr);
    ~AppModel() override;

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
    SettingsApplication& settingsApplication() const { return *settingsApplication_; }
    SessionController& sessionController() const { return *sessionController_; }
    CalibrationController& calibrationController() const { return *calibrationController_; }
    IntervalRouter& intervalRouter() const { return *intervalRouter_; }
    DisplayState& display() const { return *display_; }
    LocalSources& sources() const { return *sources_; }

    // Window-level state.
    bool isPresentingNewSession() const { return isPresentingNewSession_; }
    void setIsPresentingNewSession(bool value);
    const OptionalShowSession& presentedSummary() const { return presentedSummary_; }
    void setPresentedSummary(const OptionalShowSession& value);
    const OptionalString& errorMessage() const { return errorMessage_; }
    void setErrorMessage(const OptionalString& value);
    const OptionalString& selectedRecordingName() const { return selectedRecordingName_; }
    void setSelectedRecordingName(const OptionalString& value);

    // Session actions that present their outcome in the main window; the others are the
    // session controller's.
    void requestNewSession();
    // Ends the active session and presents its summary once its recording is written.
    void endSession();
    void selectRecording(const ShowSession& session);

signals:
    void isPresentingNewSessionChanged();
    void presentedSummaryChanged();
    void errorMessageChanged();
    void selectedRecordingNameChanged();

private:
    void wireComponents();
    void wireCrew();
    void wireControllers();

    const Mode mode_;
    const Clock& clock_;
    const QString libraryFolder_;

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
    std::unique_ptr<DisplayState> display_;
    std::unique_ptr<LocalSources> sources_;

    bool isPresentingNewSession_ = false;
    OptionalShowSession presentedSummary_;
    std::optional<Uuid> summaryPending_; // the ended session whose summary waits for its recording
    OptionalString errorMessage_;
    OptionalString selectedRecordingName_;
};

} // namespace viruro

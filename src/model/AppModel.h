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
#include <QTimer>

#include "audio/AudioBackend.h"
#include "audio/AudioInput.h"
#include "common/Clock.h"
#include "common/Date.h"
#include "measurement/CalibrationCollector.h"
#include "measurement/CalibrationResult.h"
#include "measurement/FrequencyWeighting.h"
#include "measurement/MeasurementInterval.h"
#include "measurement/MicrophoneCorrection.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/DemoSimulator.h"
#include "model/MeterModel.h"
#include "model/SessionStore.h"
#include "model/ShowSession.h"
#include "qlab/QLabClient.h"
#include "qlab/QLabClientTiming.h"
#include "qlab/TimecodeRate.h"

namespace viruro {

class RecordingLibrary;
class SessionRecorder;
class SettingsFile;
class SettingsGroupApplier;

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
    std::chrono::milliseconds demoTickInterval{100};
    // The step of a calibration measurement.
    std::chrono::milliseconds calibrationStep{100};
};

// The root of the program: one per process, living until it ends. It owns every component,
// wires their callbacks to itself, keeps each group of settings applied, routes every
// measurement interval, and carries the session, recording, export and calibration actions
// that windows and menu commands call. Views read its state and its components directly.
// Main thread only.
//
// The crew link, the Dante monitor and the microphone monitor are not part of it yet: until
// they are, every station is standalone, so the display properties read this station's own
// settings and every local interval is measured.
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

public:
    enum class Mode { live, demo, inert };
    Q_ENUM(Mode)

    // The texts the actions leave in errorMessage and recordingWarning; a session document
    // that could not be saved leaves SessionStore::archiveFailureMessage.
    static const QString folderFailureMessage;
    static const QString exportFailureMessage;
    static const QString partialRecordingMessage;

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
    AppUpdater& updater() const { return *updater_; }
    RecordingLibrary& library() const { return *library_; }
    const Clock& clock() const { return clock_; }
    // The demo simulator: present in demo mode once started.
    DemoSimulator* simulator() const { return simulator_.get(); }

    // Window-level state.
    bool isPresentingNewSession() const { return isPresentingNewSession_; }
    void setIsPresentingNewSession(bool value);
    const OptionalShowSession& presentedSummary() const { return presentedSummary_; }
    void setPresentedSummary(const OptionalShowSession& value);
    const OptionalString& errorMessage() const { return errorMessage_; }
    void setErrorMessage(const OptionalString& value);
    const OptionalString& selectedRecordingName() const { return selectedRecordingName_; }
    void setSelectedRecordingName(const OptionalString& value);
    const OptionalString& recordingWarning() const { return recordingWarning_; }

    // Derived display state.
    bool isSecondary() const { return false; }
    bool isMirrorLive() const { return !isSecondary(); }
    // The weighting symbol ("A", "C", "Z") and "FAST" or "SLOW".
    std::pair<QString, QString> displayMeterSetting() const;
    bool displayIsCalibrated() const;
    bool showsDante() const;
    bool showsMicAlerts() const;
    TimecodeRate timecodeFallbackRate() const;
    // The first running cue's number and display name, each left out when empty.
    std::optional<QString> currentCueLabel() const;
    // Sessions are recorded: not inert, and the setting is on.
    bool recordsSessions() const;
    bool isSessionActive() const;
    // A session runs or has ended during this run.
    bool canExport() const;

    // One local interval, dated by the caller. Goes to the meter, the session store and a
    // running calibration, in that order.
    void ingest(const MeasurementInterval& interval, Date date) override;

    // Settings application. Live mode only, and not on a crew secondary: starts the audio
    // input on the stored device and channel on the next main-loop turn.
    void restartAudio();

    // Session actions.
    void requestNewSession();
    // "Show – " and the date in the user's short format.
    static QString defaultSessionName(Date date);
    // Does nothing while a session is active or on a crew secondary.
    void startSession(const QString& name);
    // Ends the active session and presents its summary.
    void endSession();
    // Ends the active session, finishing its recording first; nothing when none is active.
    std::optional<ShowSession> finishSession();
    // Demo audio for the running session's recording.
    void recordDemoAudio(std::span<const float> samples, double sampleRate, const MeasurementInterval& interval) override;
    void selectRecording(const ShowSession& session);

    // Export. The window that shows the model answers where to save: given the proposed
    // file name, a path, or nothing when the user cancelled. Without an answer nothing is
    // exported.
    std::function<std::optional<QString>(const QString& proposedName)> chooseSavePath;
    // The cues of the running session (with its running cues) or of the last one.
    void exportSession();
    // The session's level log (`levels`) or its cues.
    void exportCSV(const ShowSession& session, bool levels);

    // Calibration. Collects the calibrator's level for `duration` seconds in steps, telling
    // `progress` the fraction done (0…1) after each, then hands the verdict to `completion`.
    // A measurement started while another runs ends the other with what it collected.
    using CalibrationProgress = std::function<void(double)>;
    using CalibrationCompletion = std::function<void(const CalibrationResult&)>;
    void measureCalibration(double duration, CalibrationProgress progress, CalibrationCompletion completion);
    // Ends the running measurement now; its completion gets the verdict on what was collected.
    void cancelCalibration();
    bool isMeasuringCalibration() const { return calibration_ != nullptr; }
    // Suspends the meter's feedback detection while the calibration assistant is open.
    void setCalibrating(bool calibrating);
    // Stores a measured offset with today's date and restarts the statistics.
    void applyCalibration(double offset);

signals:
    void isPresentingNewSessionChanged();
    void presentedSummaryChanged();
    void errorMessageChanged();
    void selectedRecordingNameChanged();
    void recordingWarningChanged();
    void isSessionActiveChanged();
    void canExportChanged();
    // displayMeterSetting, displayIsCalibrated, showsDante, showsMicAlerts or
    // timecodeFallbackRate may read differently.
    void displayStateChanged();

private:
    struct Calibration;

    void showDemoQLab(const QString& workspace, const std::vector<QLabCue>& cues) override;

    void wireComponents();
    void watchDerivedState();
    SettingsGroupApplier& observe(std::function<void()> apply);
    void applyMeasurementSettings();
    void applyDisplaySettings();
    void applyQLabSettings();
    void applyInputSettings();
    std::optional<QString> startRecording(Date start);
    void setRecordingWarning(const OptionalString& value);
    void saveStartedSession();
    void calibrationStep();
    void finishCalibration();

    const Mode mode_;
    const Clock& clock_;
    const QString libraryFolder_;
    const std::chrono::milliseconds demoTickInterval_;
    const std::chrono::milliseconds calibrationStep_;

    std::unique_ptr<AudioInput> audio_;
    std::unique_ptr<MeterModel> meter_;
    std::unique_ptr<QLabClient> qlab_;
    std::unique_ptr<SessionStore> sessions_;
    std::unique_ptr<RecordingLibrary> library_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<AppUpdater> updater_;

    bool isPresentingNewSession_ = false;
    OptionalShowSession presentedSummary_;
    OptionalString errorMessage_;
    OptionalString selectedRecordingName_;
    OptionalString recordingWarning_;

    std::shared_ptr<SessionRecorder> recorder_;
    std::unique_ptr<Calibration> calibration_;
    std::unique_ptr<DemoSimulator> simulator_;
    bool hasStarted_ = false;
    std::optional<FrequencyWeighting> appliedWeighting_;
    std::optional<MicrophoneCorrection> appliedCorrection_;
    bool wasActive_ = false;
    bool couldExport_ = false;
};

} // namespace viruro

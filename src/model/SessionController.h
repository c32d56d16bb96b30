#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <QObject>
#include <QString>

#include "common/Clock.h"
#include "common/Date.h"
#include "measurement/MeasurementInterval.h"
#include "model/SessionStore.h"
#include "model/ShowSession.h"

namespace viruro {

class MeasurementPipeline;
class MeterModel;
class RecordingLibrary;
class SessionRecorder;
class SessionStore;

// The show session's actions: starting a session with its recording, ending it with what
// the recording lost, and exporting a session as CSV. A failure becomes one sentence: the
// ended session's in recordingWarning, the others through failed() for the window's alert.
// Main thread only.
class SessionController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(viruro::OptionalString recordingWarning READ recordingWarning NOTIFY recordingWarningChanged)
    Q_PROPERTY(bool isSessionActive READ isSessionActive NOTIFY isSessionActiveChanged)
    Q_PROPERTY(bool canExport READ canExport NOTIFY canExportChanged)

public:
    // The texts of failed() and recordingWarning; a session document that could not be
    // saved leaves SessionStore::archiveFailureMessage.
    static const QString folderFailureMessage;
    static const QString exportFailureMessage;
    static const QString partialRecordingMessage;

    // Works on the owner's components, which outlive it. A recording's folder is made in
    // `libraryFolder`, and its recorder is attached to `pipeline` while the session runs.
    SessionController(SessionStore& sessions, MeterModel& meter, std::shared_ptr<MeasurementPipeline> pipeline,
        RecordingLibrary& library, const Clock& clock, QString libraryFolder, QObject* parent = nullptr);
    // Finishes a running recording, so its files are complete.
    ~SessionController() override;

    // Whether a new session is recorded; none: never.
    std::function<bool()> recordsSessions;
    // Whether this station only mirrors another's sessions, and so starts none of its own.
    std::function<bool()> isSecondary;
    // The window that shows the sessions answers where to save: given the proposed file
    // name, a path, or nothing when the user cancelled. Without an answer nothing is exported.
    std::function<std::optional<QString>(const QString& proposedName)> chooseSavePath;

    bool isSessionActive() const;
    // A session runs or has ended during this run.
    bool canExport() const;
    // No session runs and this station may start one.
    bool canStartSession() const;
    const OptionalString& recordingWarning() const { return recordingWarning_; }

    // "Show – " and the date in the user's short format.
    static QString defaultSessionName(Date date);
    // Does nothing while a session is active or on a crew secondary.
    void startSession(const QString& name);
    // Ends the active session, finishing its recording first; nothing when none is active.
    std::optional<ShowSession> finishSession();
    // Demo audio for the running session's recording.
    void recordDemoAudio(std::span<const float> samples, double sampleRate, const MeasurementInterval& interval);

    // The cues of the running session (with its running cues) or of the last one.
    void exportSession();
    // The session's level log (`levels`) or its cues.
    void exportCSV(const ShowSession& session, bool levels);

signals:
    void recordingWarningChanged();
    void isSessionActiveChanged();
    void canExportChanged();
    // An action failed; `message` says why in one sentence.
    void failed(const QString& message);

private:
    std::optional<QString> startRecording(Date start);
    void saveStartedSession();
    void setRecordingWarning(const OptionalString& value);
    void sessionsChanged();

    SessionStore& sessions_;
    MeterModel& meter_;
    const std::shared_ptr<MeasurementPipeline> pipeline_;
    RecordingLibrary& library_;
    const Clock& clock_;
    const QString libraryFolder_;

    std::shared_ptr<SessionRecorder> recorder_;
    OptionalString recordingWarning_;
    bool wasActive_ = false;
    bool couldExport_ = false;
};

} // namespace viruro

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "common/Clock.h"
#include "common/Date.h"
#include "measurement/MeasurementInterval.h"
#include "sessions/SessionStore.h"
#include "sessions/SessionRecorder.h"
#include "sessions/ShowSession.h"
#include "platform/FileWriteQueue.h"

namespace viruro {

class MeasurementPipeline;
class MeterModel;
class RecordingLibrary;
class SessionRecorder;
class SessionStore;

// The show session's actions: starting a session with its recording, ending it with what
// the recording lost, and exporting a session as CSV. A failure becomes one sentence: a
// recording's in recordingWarning, the others through failed() for the window's alert.
//
// While a recorded session runs its document is saved again, off the window's thread, at
// every cue end and every documentSaveInterval, so a crash loses at most that much of its
// cues and levels. A write that fails during the session sets recordingWarning at once;
// it stays until the session ends, which sets it for the ended session.
//
// Ending a session ends it at once; its recorder then writes what it still holds on its
// own thread, and once that is done the warning is set, the library is refreshed and
// sessionFinished() tells of the ended session. Main thread only.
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
    // Finishes a running recording and waits for every recording still being finished, so
    // their files are complete.
    ~SessionController() override;

    // The longest a running recorded session goes without its document being saved.
    static constexpr std::chrono::milliseconds defaultDocumentSaveInterval{30'000};
    void setDocumentSaveInterval(std::chrono::milliseconds interval);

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
    // Ends the active session and returns it; nothing when none is active. Its recording
    // is finished in the background; sessionFinished() follows.
    std::optional<ShowSession> finishSession();
    // Waits until every ended session's recording is written, telling of each as it would.
    // For quitting, when the process must not end before the files are complete.
    void waitForRecordings();
    // Whether an ended session's recording is still being written.
    bool isFinishingRecording() const { return !finishing_.empty(); }
    // Demo audio for the running session's recording.
    void recordDemoAudio(std::span<const float> samples, double sampleRate, const MeasurementInterval& interval);

    // The cues of the running session (with its running cues) or of the last one.
    void exportSession();
    // The session's level log (`levels`) or its cues, written on a thread of its own;
    // failed() tells when it could not be.
    void exportCSV(const ShowSession& session, bool levels);

signals:
    void recordingWarningChanged();
    void isSessionActiveChanged();
    void canExportChanged();
    // An action failed; `message` says why in one sentence.
    void failed(const QString& message);
    // The session that ended is complete on disk and recordingWarning tells of it.
    void sessionFinished(const viruro::ShowSession& session);

private:
    // An ended session whose recorder is still writing.
    struct Finishing {
        std::uint64_t number;
        ShowSession session;
        bool archiveFailed; // its ended document could not be saved
        std::shared_ptr<SessionRecorder> recorder;
    };

    std::optional<QString> startRecording(Date start);
    void saveStartedSession();
    void saveLiveDocument();
    void setRecordingWarning(const OptionalString& value);
    void sessionsChanged();
    void recordingFailed(std::uint64_t number);
    void recordingFinished(std::uint64_t number);
    void completeEnd(const ShowSession& session, bool archiveFailed, std::optional<SessionRecorder::Outcome> outcome);

    SessionStore& sessions_;
    MeterModel& meter_;
    const std::shared_ptr<MeasurementPipeline> pipeline_;
    RecordingLibrary& library_;
    const Clock& clock_;
    const QString libraryFolder_;

    std::shared_ptr<SessionRecorder> recorder_;
    std::uint64_t recordings_ = 0; // the running recorder's number, counted from 1
    bool recorderFailed_ = false;
    std::vector<Finishing> finishing_;
    OptionalString recordingWarning_;
    bool wasActive_ = false;
    bool couldExport_ = false;
    QTimer documentTimer_;
    // Results posted from other threads check that the controller still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
    FileWriteQueue exports_;
    FileWriteQueue documents_; // last two: their pending writes end before the rest goes
};

} // namespace viruro

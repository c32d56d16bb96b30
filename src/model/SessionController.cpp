#include "model/SessionController.h"

#include <algorithm>
#include <system_error>

#include <QDateTime>
#include <QLocale>

#include "common/NumberText.h"
#include "measurement/MeasurementPipeline.h"
#include "sessions/CSVExporter.h"
#include "meter/MeterModel.h"
#include "sessions/RecordingLibrary.h"
#include "sessions/RecordingLog.h"
#include "sessions/SessionArchive.h"
#include "sessions/SessionRecorder.h"
#include "sessions/SessionStore.h"
#include "platform/AtomicFile.h"
#include "platform/MainThread.h"

namespace viruro {

const QString SessionController::folderFailureMessage = QStringLiteral(
    "The session can't be recorded because its folder couldn't be created. Cues and levels are still being logged.");
const QString SessionController::exportFailureMessage
    = QStringLiteral("The file couldn't be saved. Check that you have permission to save in that location.");
const QString SessionController::partialRecordingMessage
    = QStringLiteral("Part of the recording couldn't be saved. The disk may be full.");

SessionController::SessionController(SessionStore& sessions, MeterModel& meter,
    std::shared_ptr<MeasurementPipeline> pipeline, RecordingLibrary& library, const Clock& clock,
    QString libraryFolder, QObject* parent)
    : QObject(parent),
      sessions_(sessions),
      meter_(meter),
      pipeline_(std::move(pipeline)),
      library_(library),
      clock_(clock),
      libraryFolder_(std::move(libraryFolder))
{
    connect(&sessions_, &SessionStore::activeSessionChanged, this, &SessionController::sessionsChanged);
    connect(&sessions_, &SessionStore::lastSessionChanged, this, &SessionController::sessionsChanged);
    // A cue that ends is worth saving at once; the history grows with every cue end.
    // Queued: the store adds the ended cue to the session after it tells of the history.
    connect(&sessions_, &SessionStore::historyChanged, this, &SessionController::saveLiveDocument,
        Qt::QueuedConnection);
    documentTimer_.setInterval(defaultDocumentSaveInterval);
    connect(&documentTimer_, &QTimer::timeout, this, &SessionController::saveLiveDocument);
}

SessionController::~SessionController()
{
    if (recorder_) {
        pipeline_->setRecorder(nullptr);
        recorder_->finish();
    }
    for (Finishing& finishing : finishing_)
        finishing.recorder->finish();
}

void SessionController::setDocumentSaveInterval(std::chrono::milliseconds interval)
{
    documentTimer_.setInterval(interval);
}

void SessionController::sessionsChanged()
{
    const bool active = isSessionActive();
    const bool exportable = canExport();
    if (active != wasActive_) {
        wasActive_ = active;
        emit isSessionActiveChanged();
    }
    if (exportable != couldExport_) {
        couldExport_ = exportable;
        emit canExportChanged();
    }
}

bool SessionController::isSessionActive() const
{
    return sessions_.activeSession().has_value();
}

bool SessionController::canExport() const
{
    return sessions_.activeSession() || sessions_.lastSession();
}

bool SessionController::canStartSession() const
{
    return !isSessionActive() && !(isSecondary && isSecondary());
}

void SessionController::setRecordingWarning(const OptionalString& value)
{
    if (recordingWarning_ == value)
        return;
    recordingWarning_ = value;
    emit recordingWarningChanged();
}

QString SessionController::defaultSessionName(Date date)
{
    const std::optional<std::int64_t> milliseconds = NumberText::roundedInteger(DateText::unixSeconds(date) * 1000.0);
    const QDate day = QDateTime::fromMSecsSinceEpoch(milliseconds.value_or(0)).date();
    return QStringLiteral("Show \u2013 ") + QLocale().toString(day, QLocale::ShortFormat);
}

void SessionController::startSession(const QString& name)
{
    // One recorder at a time: a second start would orphan the running one mid-write.
    if (!canStartSession())
        return;
    const QString trimmed = name.trimmed();
    const Date start = clock_.now();
    // The warning of an ended session has been told; this session's starts clear.
    setRecordingWarning(std::nullopt);
    const std::optional<QString> folderName = startRecording(start);
    sessions_.startSession(trimmed.isEmpty() ? defaultSessionName(clock_.now()) : trimmed, start, folderName);
    if (folderName && sessions_.activeSession()) {
        saveStartedSession();
        documentTimer_.start();
        // Its folder now holds a document: an open recordings list shows it at once.
        library_.refresh();
    }
    meter_.resetStatistics();
}

void SessionController::saveLiveDocument()
{
    const OptionalShowSession& active = sessions_.activeSession();
    if (!active || !active->recordingFolderName || !sessions_.archivesSessions())
        return;
    // The session and its running cues without an end until it ends, so a document
    // without one tells of a session, or a cue, that a crash cut short.
    std::optional<ShowSession> snapshot = sessions_.sessionSoFar();
    if (!snapshot)
        return;
    const std::optional<QString> folder
        = SessionArchive::recordingFolder(QString::fromStdString(*active->recordingFolderName), libraryFolder_);
    if (!folder)
        return;
    std::weak_ptr<int> alive = alive_;
    documents_.write(*folder, [this, alive, session = std::move(*snapshot), library = libraryFolder_] {
        if (SessionArchive::save(session, library))
            return;
        MainThread::post([this, alive, id = session.id] {
            const OptionalShowSession& active = sessions_.activeSession();
            if (alive.lock() && active && active->id == id)
                setRecordingWarning(partialRecordingMessage);
        });
    });
    documentTimer_.start(); // the next save is due a whole interval from this one
}

void SessionController::saveStartedSession()
{
    if (SessionArchive::save(*sessions_.activeSession(), libraryFolder_)) {
        setRecordingWarning(std::nullopt);
        return;
    }
    qCWarning(recordingLog) << "The document of the session that started could not be saved";
    setRecordingWarning(SessionStore::archiveFailureMessage);
}

std::optional<QString> SessionController::startRecording(Date start)
{
    if (!recordsSessions || !recordsSessions())
        return std::nullopt;
    const std::optional<QString> name = SessionArchive::createRecordingFolder(start, libraryFolder_);
    const std::optional<QString> folder
        = name ? SessionArchive::recordingFolder(*name, libraryFolder_) : std::nullopt;
    if (folder) {
        try {
            // The recorder tells of its first failure from its own thread; the number says
            // on the main thread which recording it was.
            const std::uint64_t number = ++recordings_;
            std::weak_ptr<int> alive = alive_;
            recorder_ = std::make_shared<SessionRecorder>(*folder, start, true, [this, alive, number] {
                MainThread::post([this, alive, number] {
                    if (alive.lock())
                        recordingFailed(number);
                });
            });
            pipeline_->setRecorder(recorder_);
            return name;
        } catch (const std::system_error& error) {
            qCWarning(recordingLog) << "The session's recorder could not be created:" << error.what();
        }
    }
    emit failed(folderFailureMessage);
    return std::nullopt;
}

void SessionController::recordDemoAudio(
    std::span<const float> samples, double sampleRate, const MeasurementInterval& interval)
{
    if (recorder_)
        recorder_->append(samples, sampleRate, interval, clock_.now());
}

std::optional<ShowSession> SessionController::finishSession()
{
    if (!isSessionActive())
        return std::nullopt;
    documentTimer_.stop();
    // Once detached, the capture thread holds no reference to the recorder.
    pipeline_->setRecorder(nullptr);
    // A document saved during the session must not land over the ended one.
    documents_.flush();
    std::optional<ShowSession> session = sessions_.endSession(clock_.now());
    if (!session)
        return session;
    const bool archiveFailed = sessions_.archivesSessions() && sessions_.archiveWarning();
    if (archiveFailed)
        qCWarning(recordingLog) << "The ended session could not be saved";

    if (!recorder_) {
        completeEnd(*session, archiveFailed, std::nullopt);
        return session;
    }
    const std::uint64_t number = recordings_;
    std::weak_ptr<int> alive = alive_;
    recorder_->finishInBackground([this, alive, number] {
        MainThread::post([this, alive, number] {
            if (alive.lock())
                recordingFinished(number);
        });
    });
    finishing_.push_back(Finishing{number, *session, archiveFailed, std::move(recorder_)});
    return session;
}

void SessionController::recordingFailed(std::uint64_t number)
{
    // Shown at once and kept while the session runs; its end sets the warning for good.
    if (recorder_ && number == recordings_)
        setRecordingWarning(partialRecordingMessage);
}

void SessionController::recordingFinished(std::uint64_t number)
{
    auto finishing = std::find_if(
        finishing_.begin(), finishing_.end(), [&](const Finishing& f) { return f.number == number; });
    if (finishing == finishing_.end())
        return; // already waited for
    // The worker has closed the files: this only collects its thread and outcome. The
    // recorder's last reference goes here, on the main thread.
    const SessionRecorder::Outcome outcome = finishing->recorder->finish();
    const ShowSession session = std::move(finishing->session);
    const bool archiveFailed = finishing->archiveFailed;
    finishing_.erase(finishing);
    completeEnd(session, archiveFailed, outcome);
}

void SessionController::waitForRecordings()
{
    while (!finishing_.empty())
        recordingFinished(finishing_.front().number);
}

void SessionController::completeEnd(
    const ShowSession& session, bool archiveFailed, std::optional<SessionRecorder::Outcome> outcome)
{
    // A session started meanwhile owns the warning now.
    if (!isSessionActive()) {
        if (archiveFailed) {
            setRecordingWarning(SessionStore::archiveFailureMessage);
        } else if (outcome && (outcome->audioFailed || outcome->measurementsFailed)) {
            setRecordingWarning(partialRecordingMessage);
        } else {
            setRecordingWarning(std::nullopt);
        }
    }
    library_.refresh();
    emit sessionFinished(session);
}

void SessionController::exportSession()
{
    if (std::optional<ShowSession> session = sessions_.sessionForExport(clock_.now()))
        exportCSV(*session, false);
}

void SessionController::exportCSV(const ShowSession& session, bool levels)
{
    if (!chooseSavePath)
        return;
    const std::optional<QString> path
        = chooseSavePath(QString::fromStdString(CSVExporter::suggestedFileName(session.name, levels)));
    if (!path || path->isEmpty())
        return;
    // A long show's table on a slow disk or a network share is written off the window's
    // thread; a failure is told as soon as it is known.
    std::weak_ptr<int> alive = alive_;
    exports_.write(*path, [this, alive, path = *path, session, levels, at = clock_.now()] {
        const std::string csv = levels ? CSVExporter::levels(session.levels) : CSVExporter::cues(session.cues, at);
        const std::optional<QString> failure = AtomicFile::write(path, QByteArrayView(csv.data(), qsizetype(csv.size())));
        if (!failure)
            return;
        qCWarning(recordingLog) << "Exporting to" << path << "failed:" << *failure;
        MainThread::post([this, alive] {
            if (alive.lock())
                emit failed(exportFailureMessage);
        });
    });
}

} // namespace viruro

#include "model/SessionController.h"

#include <system_error>

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>

#include "common/NumberText.h"
#include "measurement/MeasurementPipeline.h"
#include "model/CSVExporter.h"
#include "model/MeterModel.h"
#include "model/RecordingLibrary.h"
#include "model/RecordingLog.h"
#include "model/SessionArchive.h"
#include "model/SessionRecorder.h"
#include "model/SessionStore.h"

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
}

SessionController::~SessionController()
{
    if (recorder_) {
        pipeline_->setRecorder(nullptr);
        recorder_->finish();
    }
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
    const std::optional<QString> folderName = startRecording(start);
    sessions_.startSession(trimmed.isEmpty() ? defaultSessionName(clock_.now()) : trimmed, start, folderName);
    if (folderName && sessions_.activeSession())
        saveStartedSession();
    meter_.resetStatistics();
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
            recorder_ = std::make_shared<SessionRecorder>(*folder, start, true);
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
    pipeline_->setRecorder(nullptr);
    std::optional<SessionRecorder::Outcome> outcome;
    if (recorder_) {
        outcome = recorder_->finish();
        recorder_.reset();
    }
    std::optional<ShowSession> session = sessions_.endSession(clock_.now());

    if (session && sessions_.archivesSessions() && sessions_.archiveWarning()) {
        qCWarning(recordingLog) << "The ended session could not be saved";
        setRecordingWarning(SessionStore::archiveFailureMessage);
    } else if (outcome && (outcome->audioFailed || outcome->measurementsFailed)) {
        setRecordingWarning(partialRecordingMessage);
    } else {
        setRecordingWarning(std::nullopt);
    }
    library_.refresh();
    return session;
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
    const std::string csv = levels ? CSVExporter::levels(session.levels) : CSVExporter::cues(session.cues, clock_.now());
    QSaveFile file(*path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size())
        && file.commit();
    if (!written) {
        qCWarning(recordingLog) << "Exporting to" << *path << "failed:" << file.errorString();
        emit failed(exportFailureMessage);
    }
}

} // namespace viruro

#include "model/RecordingRecovery.h"

#include <algorithm>

#include <QDateTime>
#include <QFileInfo>

#include "measurement/MeasurementInterval.h"
#include "model/RecordingFrames.h"
#include "model/RecordingLog.h"
#include "model/SessionArchive.h"

namespace viruro::RecordingRecovery {

namespace {

// The end the saved cues and levels reach, at least the start.
Date lastSavedMoment(const ShowSession& session)
{
    Date last = session.start;
    for (const CueRecord& cue : session.cues)
        last = std::max(last, cue.end.value_or(cue.start));
    for (const LevelLogEntry& entry : session.levels)
        last = std::max(last, entry.time);
    return last;
}

} // namespace

bool complete(Recording& recording, Date startedBefore, const QString& library)
{
    ShowSession& session = recording.session;
    if (recording.isDamaged || session.end || !(session.start < startedBefore))
        return false;

    std::size_t frameCount = 0;
    double lastWallTime = 0;
    LevelStatistics statistics;
    if (recording.hasMeasurements) {
        try {
            // Damaged frames are left out as they are for a replay.
            const RecordingFrames frames(recording.framesPath());
            frameCount = frames.count();
            for (std::size_t i = 0; i < frameCount; ++i)
                statistics.add(frames.frame(i, false).interval);
            if (frameCount > 0)
                lastWallTime = frames.frame(frameCount - 1, false).wallTime;
        } catch (const std::exception& error) {
            qCWarning(recordingLog).noquote() << "The measurements of" << recording.folder
                                              << "could not be read:" << error.what();
            frameCount = 0;
        }
    }

    if (frameCount > 0) {
        Date end = session.start + Seconds(std::max(lastWallTime, 0.0));
        // A damaged last wall time could reach past the moment the file was last written.
        const QDateTime written = QFileInfo(recording.framesPath()).lastModified();
        if (written.isValid()) {
            const Date writtenAt = DateText::fromUnixSeconds(double(written.toMSecsSinceEpoch()) / 1000.0);
            if (writtenAt > session.start)
                end = std::min(end, writtenAt);
        }
        session.end = end;
        session.statistics = statistics;
    } else {
        session.end = lastSavedMoment(session);
    }

    qCWarning(recordingLog).noquote() << "Completing" << recording.folder << "which never ended: it ends after"
                                      << (*session.end - session.start).count() << "s with" << frameCount << "frames";
    // Saved only where it was read: a folder renamed or copied must not write its document
    // into the folder its session names.
    const auto named = session.recordingFolderName
        ? SessionArchive::recordingFolder(QString::fromStdString(*session.recordingFolderName), library)
        : std::nullopt;
    const bool inPlace = named && QFileInfo(*named).absoluteFilePath() == QFileInfo(recording.folder).absoluteFilePath();
    if (!inPlace || !SessionArchive::save(session, library))
        qCWarning(recordingLog).noquote() << "The completed session of" << recording.folder << "could not be saved";
    return true;
}

} // namespace viruro::RecordingRecovery

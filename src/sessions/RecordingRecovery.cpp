#include "sessions/RecordingRecovery.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QFileInfo>

#include "measurement/MeasurementInterval.h"
#include "sessions/LevelLogWindow.h"
#include "sessions/RecordingFrames.h"
#include "sessions/RecordingLog.h"
#include "sessions/SessionArchive.h"

namespace viruro::RecordingRecovery {

namespace {

// Dates in the document are cut to the millisecond.
constexpr Seconds documentPrecision{0.001};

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

// What the document of a session never ended holds of its level log ends with a window
// that its save had not closed yet: the entries from there on come from the frames, with
// the windows the session store would have made of the same intervals. The last, part of
// a second, is kept too, so the log reaches the last frame.
class LevelLogRebuild {
    static constexpr double halfFrame = 0.05;

public:
    LevelLogRebuild(const ShowSession& session, const RecordingFrames& frames)
    {
        if (session.levels.empty()) {
            // A level log switched off leaves none, where a second of intervals would have
            // closed a window.
            from_ = session.statistics.duration > 1.5 ? frames.count() : 0;
            return;
        }
        // The saved last window began with the frame of its time and was closed by the
        // first a second or more later, as the store reckons it; the next one starts there.
        auto dateOf = [&](std::size_t i) { return session.start + Seconds(frames.wallTime(i)); };
        const auto first = frames.firstIndex((session.levels.back().time - session.start).count() - halfFrame);
        std::size_t closing = first ? *first + 1 : frames.count();
        while (closing < frames.count() && dateOf(closing) - dateOf(*first) < Seconds(1.0))
            ++closing;
        from_ = std::min(closing + 1, frames.count());
        if (closing < frames.count())
            window_.restart(dateOf(closing));
    }

    void add(std::size_t index, const MeasurementInterval& interval, Date at)
    {
        if (index < from_)
            return;
        if (auto entry = window_.add(interval, at))
            entries_.push_back(*entry);
    }

    std::vector<LevelLogEntry> finish()
    {
        if (auto entry = window_.close())
            entries_.push_back(*entry);
        return std::move(entries_);
    }

private:
    std::size_t from_ = 0;
    LevelLogWindow window_;
    std::vector<LevelLogEntry> entries_;
};

} // namespace

bool complete(Recording& recording, Date startedBefore, const QString& library)
{
    ShowSession& session = recording.session;
    if (recording.isDamaged || session.end || !(session.start < startedBefore))
        return false;

    std::optional<RecordingFrames> frames;
    if (recording.hasMeasurements) {
        try {
            // Damaged frames are left out as they are for a replay.
            frames.emplace(recording.framesPath(), session.start);
        } catch (const std::exception& error) {
            qCWarning(recordingLog).noquote() << "The measurements of" << recording.folder
                                              << "could not be read:" << error.what();
        }
    }
    const std::size_t frameCount = frames ? frames->count() : 0;

    std::vector<CueRecord*> running;
    for (CueRecord& cue : session.cues)
        if (!cue.end)
            running.push_back(&cue);
    std::size_t rebuiltLevels = 0;
    if (frameCount > 0) {
        Date end = session.start + Seconds(std::max(frames->wallTime(frameCount - 1), 0.0));
        // A damaged last wall time could reach past the moment the file was last written.
        const QDateTime written = QFileInfo(recording.framesPath()).lastModified();
        if (written.isValid()) {
            const Date writtenAt = DateText::fromUnixSeconds(double(written.toMSecsSinceEpoch()) / 1000.0);
            if (writtenAt > session.start)
                end = std::min(end, writtenAt);
        }
        session.end = end;
        // A cue left running ran to the end, with every interval measured after its start
        // (in the document's precision: an interval taken as the cue started came before it).
        for (CueRecord* cue : running) {
            cue->end = std::max(cue->start, end);
            cue->statistics = LevelStatistics();
        }
        LevelLogRebuild levels(session, *frames);
        LevelStatistics statistics;
        for (std::size_t i = 0; i < frameCount; ++i) {
            const RecordedFrame frame = frames->frame(i, false);
            const Date at = session.start + Seconds(frame.wallTime);
            statistics.add(frame.interval);
            for (CueRecord* cue : running) {
                if (at - cue->start > documentPrecision && at <= *cue->end)
                    cue->statistics.add(frame.interval);
            }
            levels.add(i, frame.interval, at);
        }
        session.statistics = statistics;
        const std::vector<LevelLogEntry> rebuilt = levels.finish();
        session.levels.insert(session.levels.end(), rebuilt.begin(), rebuilt.end());
        rebuiltLevels = rebuilt.size();
    } else {
        session.end = lastSavedMoment(session);
        for (CueRecord* cue : running)
            cue->end = std::max(cue->start, *session.end);
    }

    qCWarning(recordingLog).noquote() << "Completing" << recording.folder << "which never ended: it ends after"
                                      << (*session.end - session.start).count() << "s with" << frameCount
                                      << "frames," << rebuiltLevels << "level log entries rebuilt and"
                                      << running.size() << "running cues ended";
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

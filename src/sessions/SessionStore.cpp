/*
 * Holds the meter's session settings with change signals, follows running cues through a
 * CueTracker and builds the live show session. updateRunningCues() adds cues that stopped to a
 * newest-first history and to the live session; ingest() adds measurement intervals to the
 * session's statistics and, when enabled, to its level history. startSession() begins the live
 * session; currentSessionSnapshot() adds the cues still running; endSession() closes it, keeps it
 * as the last session and archives it when archiving is on.
 */
#include "sessions/SessionStore.h"

#include <algorithm>
#include <utility>

#include "measurement/MeasurementInterval.h"

namespace viruro {

namespace {

// Stores `value` and tells observers only when it differs from what was there.
template <class T, class Signal> void assign(SessionStore* store, T& stored, const T& value, Signal changed)
{
    // Equal values emit nothing, so a setter called with the current value never notifies.
    if (stored == value)
        return;
    stored = value;
    emit(store->*changed)();
}

} // namespace

const QString SessionStore::archiveFailureMessage = QStringLiteral("The session couldn't be saved. The disk may be full.");

SessionStore::SessionStore(const Clock& clock, QString library, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , library_(std::move(library))
{
}

void SessionStore::setRecordsLevelHistory(bool value)
{
    assign(this, recordsLevelHistory_, value, &SessionStore::recordsLevelHistoryChanged);
}

void SessionStore::setArchivesSessions(bool value)
{
    assign(this, archivesSessions_, value, &SessionStore::archivesSessionsChanged);
}

void SessionStore::setMeterSetting(const QString& value)
{
    // The tracker is given the setting on every call, even when the stored value is unchanged.
    tracker_.meterSetting = value.toStdString();
    assign(this, meterSetting_, value, &SessionStore::meterSettingChanged);
}

void SessionStore::setMicrophoneCorrectionName(const OptionalString& value)
{
    assign(this, microphoneCorrectionName_, value, &SessionStore::microphoneCorrectionNameChanged);
}

void SessionStore::setActiveSession(const OptionalShowSession& value)
{
    assign(this, activeSession_, value, &SessionStore::activeSessionChanged);
}

void SessionStore::setLastSession(const OptionalShowSession& value)
{
    assign(this, lastSession_, value, &SessionStore::lastSessionChanged);
}

void SessionStore::setArchiveWarning(const OptionalString& value)
{
    assign(this, archiveWarning_, value, &SessionStore::archiveWarningChanged);
}

void SessionStore::updateRunningCues(const std::vector<QLabCue>& cues, Date at)
{
    CueTracker::Changes changes = tracker_.update(cues, at);
    if (changes.isEmpty())
        return;

    if (!changes.stopped.empty()) {
        CueRecords history;
        history.reserve(std::min(history_.size() + changes.stopped.size(), tracker_.historyLimit));
        // Stopped cues go in front, reversed. Example with limit 2: history [C] and stopped [A, B]
        // give [B, A, C], cut to [B, A].
        history.insert(history.end(), changes.stopped.rbegin(), changes.stopped.rend());
        history.insert(history.end(), history_.begin(), history_.end());
        if (history.size() > tracker_.historyLimit)
            history.resize(tracker_.historyLimit);
        history_ = std::move(history);
        emit historyChanged();

        // Only cues that started at or after the session start join it.
        if (liveSession_)
            for (const CueRecord& record : changes.stopped)
                if (record.start >= liveSession_->start)
                    liveSession_->cues.push_back(record);
    }

    for (const CueRecord& record : changes.started)
        if (onCueStarted)
            onCueStarted(record);
}

void SessionStore::ingest(const MeasurementInterval& interval, Date at)
{
    // The tracker records every interval, with or without a live session.
    tracker_.record(interval);
    if (!liveSession_)
        return;
    liveSession_->statistics.add(interval);
    if (!recordsLevelHistory_)
        return;

    // The window yields an entry only on some calls; only those entries join the levels.
    if (auto entry = secondWindow_.add(interval, at))
        liveSession_->levels.push_back(*entry);
}

void SessionStore::startSession(const QString& name, Date at, const OptionalString& recordingFolderName)
{
    ShowSession session(name.toStdString(), at, meterSetting_.toStdString(),
        recordingFolderName ? std::optional(recordingFolderName->toStdString()) : std::nullopt);
    if (microphoneCorrectionName_)
        session.microphoneCorrection = microphoneCorrectionName_->toStdString();
    // Replaces any session already live; the level window restarts with it.
    liveSession_ = session;
    setActiveSession(session);
    secondWindow_.restart();
}

std::optional<ShowSession> SessionStore::currentSessionSnapshot(std::optional<Date> at) const
{
    if (!liveSession_)
        return std::nullopt;
    ShowSession session = *liveSession_;
    for (CueRecord& record : tracker_.activeSnapshot(at))
        if (record.start >= session.start)
            session.cues.push_back(std::move(record));
    // The stable sort keeps cues with equal starts in insertion order: stopped ones before running
    // ones.
    std::stable_sort(session.cues.begin(), session.cues.end(),
        [](const CueRecord& a, const CueRecord& b) { return a.start < b.start; });
    return session;
}

std::optional<ShowSession> SessionStore::endSession(Date at)
{
    auto session = currentSessionSnapshot(at);
    if (!session)
        return std::nullopt;
    session->end = at;
    liveSession_.reset();
    setActiveSession(std::nullopt);
    setLastSession(session);
    // With archiving off, any earlier warning is left unchanged.
    if (archivesSessions_)
        setArchiveWarning(SessionArchive::save(*session, library_) ? std::nullopt
                                                                   : OptionalString(archiveFailureMessage));
    return session;
}

std::optional<ShowSession> SessionStore::sessionSoFar() const
{
    return currentSessionSnapshot(std::nullopt);
}

std::optional<ShowSession> SessionStore::sessionForExport(Date at) const
{
    if (liveSession_)
        return currentSessionSnapshot(at);
    return lastSession_;
}

} // namespace viruro

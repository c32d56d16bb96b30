/*
 * Keeps the open cue records in active_ and reconciles them with each running-cue list in update.
 * Records whose cue left the list are closed and returned as stopped, cues already tracked get
 * their number and name refreshed, and new cues open a record. Between updates, record adds each
 * measurement interval to every open record, while activeSnapshot and activeRecord read the
 * records without changing them.
 */
#include "sessions/CueTracker.h"

#include <algorithm>
#include <unordered_set>

#include "measurement/MeasurementInterval.h"

namespace viruro {

namespace {

// stable_sort keeps list order among records that started together; one update gives all of its
// new records the same date.
void sortByStart(std::vector<CueRecord>& records)
{
    std::stable_sort(records.begin(), records.end(),
        [](const CueRecord& a, const CueRecord& b) { return a.start < b.start; });
}

} // namespace

CueTracker::Changes CueTracker::update(const std::vector<QLabCue>& running, Date date)
{
    Changes changes;
    // The set holds views into the caller's cue ids, so it must not outlive running.
    std::unordered_set<std::string_view> runningIDs;
    for (const QLabCue& cue : running)
        runningIDs.insert(cue.id);

    // Sorting first makes stopped records come out earliest start first and keeps the survivors in
    // start order.
    sortByStart(active_);
    // stable_partition moves the records still running to the front without reordering them.
    auto firstStopped = std::stable_partition(active_.begin(), active_.end(),
        [&](const CueRecord& record) { return runningIDs.contains(record.cueID); });
    for (auto it = firstStopped; it != active_.end(); ++it) {
        // Every record that this list stops gets the same end, the list's arrival date.
        it->end = date;
        changes.stopped.push_back(std::move(*it));
    }
    active_.erase(firstStopped, active_.end());

    for (const QLabCue& cue : running) {
        // The search also finds records opened earlier in this loop, so a cue listed twice opens
        // one record.
        auto existing = std::find_if(
            active_.begin(), active_.end(), [&](const CueRecord& record) { return record.cueID == cue.id; });
        if (existing != active_.end()) {
            // Type, start and meter setting keep their first values; only number and name follow
            // the cue.
            existing->number = cue.number;
            existing->name = cue.displayName();
            continue;
        }
        CueRecord record;
        record.id = Uuid::random();
        record.cueID = cue.id;
        record.number = cue.number;
        record.name = cue.displayName();
        record.type = cue.type;
        record.start = date;
        record.meterSetting = meterSetting;
        // The copy stays in active_ and the original moves to started, so both hold the same
        // opening state.
        active_.push_back(record);
        changes.started.push_back(std::move(record));
    }
    return changes;
}

void CueTracker::record(const MeasurementInterval& interval)
{
    for (CueRecord& record : active_)
        record.statistics.add(interval);
}

std::vector<CueRecord> CueTracker::activeSnapshot(std::optional<Date> endingAt) const
{
    // The snapshot is a copy, so setting end on it never touches the open records.
    std::vector<CueRecord> snapshot = active_;
    sortByStart(snapshot);
    for (CueRecord& record : snapshot)
        record.end = endingAt;
    return snapshot;
}

const CueRecord* CueTracker::activeRecord(std::string_view cueID) const
{
    auto it = std::find_if(
        active_.begin(), active_.end(), [&](const CueRecord& record) { return record.cueID == cueID; });
    return it == active_.end() ? nullptr : &*it;
}

} // namespace viruro

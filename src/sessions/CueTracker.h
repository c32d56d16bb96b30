#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "sessions/CueRecord.h"
#include "qlab/QLabCue.h"

namespace viruro {

struct MeasurementInterval;

// Turns successive running-cue lists into cue records: a record opens with the first list
// that holds a cue and closes with the first list that does not. It has no clock; every
// list comes with its arrival time.
class CueTracker {
public:
    struct Changes {
        std::vector<CueRecord> started; // in the order of the running-cue list
        std::vector<CueRecord> stopped; // with their end, earliest start first

        bool isEmpty() const { return started.empty() && stopped.empty(); }
    };

    // The most ended records the owner keeps in its cue history.
    std::size_t historyLimit = 2000;
    // Copied into every new record; the owner keeps it equal to the live meter setting.
    std::string meterSetting;

    // Applies the running (or paused) cues that arrived at `date`. Cues are matched by
    // QLab's unique id only, so a renamed cue keeps its record.
    Changes update(const std::vector<QLabCue>& running, Date date);

    // Adds one interval to the statistics of every cue running now.
    void record(const MeasurementInterval& interval);

    // The running cues' records as if they ended at `endingAt` (still running without it),
    // earliest start first.
    std::vector<CueRecord> activeSnapshot(std::optional<Date> endingAt) const;

    // The records of the cues running now, in the order they began.
    const std::vector<CueRecord>& active() const { return active_; }
    const CueRecord* activeRecord(std::string_view cueID) const;

private:
    // Kept in the order the records began, so equal starts keep the order of their list.
    std::vector<CueRecord> active_;
};

} // namespace viruro

#pragma once

#include <optional>
#include <string>

#include "common/Date.h"
#include "common/Json.h"
#include "common/Uuid.h"
#include "measurement/LevelStatistics.h"

namespace viruro {

// One run of one QLab cue, with the level statistics of every interval measured while it ran.
struct CueRecord {
    Uuid id;             // this run; a new random identifier per record
    std::string cueID;   // QLab's uniqueID of the cue; runs are matched by it
    std::string number;  // as last seen while running
    std::string name;    // display name as last seen while running
    std::string type;    // as first seen
    Date start;          // arrival of the first running-cue list that held the cue
    std::optional<Date> end; // arrival of the first list without it; absent while running
    std::string meterSetting; // "A / Fast" …, at creation
    LevelStatistics statistics;

    bool operator==(const CueRecord&) const = default;

    // Seconds from start to end, or to `date` while the cue runs.
    double duration(Date date) const;

    // The form inside the show-session document: dates as ISO 8601 text, the id in
    // upper case, "end" left out while absent.
    Json toJson() const;
    // Throws JsonDecodingError on a missing or mistyped required key or a malformed date.
    static CueRecord fromJson(const Json& json);
};

} // namespace viruro

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Date.h"
#include "common/Json.h"
#include "common/Uuid.h"
#include "measurement/LevelStatistics.h"
#include "sessions/LevelLogEntry.h"
#include "sessions/CueRecord.h"

namespace viruro {

// The record of one performance: what ran, how loud the whole show and each cue was, and
// a level log of one entry a second.
struct ShowSession {
    Uuid id;
    std::string name;
    Date start;
    std::optional<Date> end; // absent while the session is live
    std::string meterSetting; // "A / Fast" …, at the start
    LevelStatistics statistics;
    std::vector<CueRecord> cues;     // in a finished session ordered by start
    std::vector<LevelLogEntry> levels; // oldest first
    std::optional<std::string> recordingFolderName; // inside the library folder; absent without a recording
    std::optional<std::string> microphoneCorrection; // display name of the correction in force at the start

    ShowSession() = default;
    // A new session with a new id and nothing measured yet.
    ShowSession(std::string name, Date start, std::string meterSetting,
        std::optional<std::string> recordingFolderName);

    bool operator==(const ShowSession&) const = default;

    // Seconds from start to end, or to `at` while the session is live.
    double duration(Date at) const;
    std::optional<double> maximumLevel() const { return statistics.maxLevel; }
    std::optional<double> averageLeq() const { return statistics.leq(); }

    // The document "session.json": dates as ISO 8601 text with milliseconds, the id in upper
    // case, absent optionals left out.
    Json toJson() const;
    // Throws JsonDecodingError on a missing or mistyped required key, a malformed id or date.
    static ShowSession fromJson(const Json& json);
};

} // namespace viruro

#pragma once

#include "common/Date.h"
#include "common/Json.h"

namespace viruro {

// One second of a session's level log.
struct LevelLogEntry {
    Date time;          // start of the one-second window
    double leq = 0;     // dB, equivalent level of the window
    double maxLevel = 0; // dB SPL, highest time-weighted level in the window

    bool operator==(const LevelLogEntry&) const = default;

    // {"time","leq","maxLevel"}, the time as ISO 8601 text.
    Json toJson() const;
    // Throws JsonDecodingError on a missing or mistyped key or a malformed date.
    static LevelLogEntry fromJson(const Json& json);
};

} // namespace viruro

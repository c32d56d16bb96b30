#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "common/Json.h"
#include "qlab/QLabTimecodeSettings.h"
#include "qlab/TimecodeRate.h"

namespace viruro {

// One cue that QLab reports as running or paused, as last reported. Its JSON form
// travels on the crew link, so field names and order are a wire format.
struct QLabCue {
    std::string id{};     // QLab's uniqueID: the record's identity
    std::string number{}; // empty when the cue has none
    std::string name{};
    std::string type{};   // "Audio", "Group", "Timecode", …
    bool isPaused = false;
    std::optional<double> actionElapsed{}; // seconds, as QLab last reported
    std::optional<double> duration{};      // seconds
    std::optional<Date> sampledAt{};       // when actionElapsed arrived
    Date startedAt{};                      // when the program first saw the cue run; set it from the clock
    std::optional<std::string> parentID{}; // a group or a cue list
    std::optional<std::string> timecodeStart{};
    std::optional<std::int64_t> timecodeRateIndex{};  // QLab's frame-rate number, a TimecodeRate raw value
    std::optional<std::int64_t> timecodeOutputType{}; // 0 MTC, 1 LTC

    bool operator==(const QLabCue&) const = default;

    // The type contains "timecode", in any case.
    bool isTimecodeCue() const;
    bool isGroup() const { return type == "Group"; }

    // The name, or "Untitled <type> Cue".
    std::string displayName() const;

    // How far the cue has run at `date`; never negative. A paused cue with a reported
    // elapsed time stands still.
    double elapsed(Date date) const;
    // How long the cue still runs; nothing without a positive duration.
    std::optional<double> remaining(Date date) const;

    std::optional<TimecodeRate> reportedTimecodeRate() const;
    // The start and output of a Timecode cue, at the reported rate or else `fallbackRate`;
    // nothing for another cue or one whose start is missing or unreadable.
    std::optional<QLabTimecodeSettings> timecodeSettings(TimecodeRate fallbackRate) const;
    // The timecode that the cue outputs at `date`.
    std::optional<Timecode> currentTimecode(Date date, TimecodeRate fallbackRate) const;

    // Takes the timing of the copy already known when a fresh copy of the same cue replaces
    // it: pause state, elapsed time, duration and both dates always; parent and timecode
    // fields only where this copy has none.
    void adoptTiming(const QLabCue& known);

    // The first "h:mm:ss:ff" or "hh:mm:ss;ff" in a display name.
    static std::optional<std::string> timecodeText(std::string_view text);

    // Dates as seconds since 2001-01-01T00:00:00Z; absent optionals are left out.
    Json toJson() const;
    // Throws JsonDecodingError on a missing required key or a wrong type.
    static QLabCue fromJson(const Json& json);
};

using QLabCues = std::vector<QLabCue>;
using OptionalQLabCue = std::optional<QLabCue>;

} // namespace viruro

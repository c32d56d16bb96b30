#pragma once

#include <cstdint>
#include <optional>

#include "common/Json.h"

namespace viruro {

struct MeasurementInterval;

// Running statistics over any number of intervals; Leq and Peak derive from them.
struct LevelStatistics {
    double energy = 0;
    std::int64_t sampleCount = 0;
    double duration = 0;
    double peakPower = 0;
    std::optional<double> maxLevel;

    bool operator==(const LevelStatistics&) const = default;

    // Counts one interval; an interval without samples changes nothing.
    void add(const MeasurementInterval& interval);

    // dB, absent before the first sample.
    std::optional<double> leq() const;
    std::optional<double> peak() const;

    // The keyed form carried by session documents, cue records and crew snapshots:
    // {"energy","sampleCount","duration","peakPower"[,"maxLevel"]} in that order.
    Json toJson() const;
    // Throws JsonDecodingError on a missing required key or a wrong type.
    static LevelStatistics fromJson(const Json& json);
};

} // namespace viruro

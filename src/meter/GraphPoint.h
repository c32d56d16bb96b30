#pragma once

#include <cstdint>

#include "common/Date.h"

namespace viruro {

// One point of the level graph.
struct GraphPoint {
    std::int64_t id = 0; // strictly increasing within one meter, never reused
    Date date;           // the date of the interval that made the point
    double level = 0;    // dB SPL, the interval's time-weighted level

    bool operator==(const GraphPoint&) const = default;
};

} // namespace viruro

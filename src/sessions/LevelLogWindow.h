#pragma once

#include <optional>

#include "common/Date.h"
#include "measurement/LevelStatistics.h"
#include "sessions/LevelLogEntry.h"

namespace viruro {

struct MeasurementInterval;

// The open one-second window of a session's level log. A window covers the intervals from
// its start up to and including the first one measured a second or more later; the next
// window starts empty at that interval's time. A window without samples stays open.
class LevelLogWindow {
public:
    // Counts the interval measured at `at`: the entry of the window when it closes it.
    std::optional<LevelLogEntry> add(const MeasurementInterval& interval, Date at);
    // The entry of what the window holds so far, if it holds a sample; the window then
    // starts empty at the time of the next interval.
    std::optional<LevelLogEntry> close();
    // Starts an empty window at `start`, or at the next interval's time when absent.
    void restart(std::optional<Date> start = std::nullopt);

private:
    // The window's entry, when it holds a sample; the next window then starts at `next`.
    std::optional<LevelLogEntry> take(std::optional<Date> next);

    LevelStatistics statistics_;
    std::optional<Date> start_;
};

} // namespace viruro

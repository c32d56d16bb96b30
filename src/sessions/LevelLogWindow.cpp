/*
 * Gathers measurement intervals into one-second windows. add opens a window at the first
 * interval's time, and once an interval arrives a second or more later, it emits the window and
 * starts the next one at that time. close emits what is left without opening a new window.
 */
#include "sessions/LevelLogWindow.h"

#include "measurement/MeasurementInterval.h"

namespace viruro {

std::optional<LevelLogEntry> LevelLogWindow::add(const MeasurementInterval& interval, Date at)
{
    statistics_.add(interval);
    if (!start_)
        start_ = at;
    // The interval is already in the statistics, so it counts toward the window being emitted, not
    // the next one.
    if (at - *start_ < Seconds(1.0))
        return std::nullopt;
    return take(at);
}

std::optional<LevelLogEntry> LevelLogWindow::close()
{
    return start_ ? take(std::nullopt) : std::nullopt;
}

void LevelLogWindow::restart(std::optional<Date> start)
{
    statistics_ = LevelStatistics();
    start_ = start;
}

std::optional<LevelLogEntry> LevelLogWindow::take(std::optional<Date> next)
{
    // A window with no samples or no maximum gives no entry and is not restarted, so its start and
    // statistics carry on.
    if (statistics_.sampleCount < 1 || !statistics_.maxLevel)
        return std::nullopt;
    const LevelLogEntry entry{*start_, *statistics_.leq(), *statistics_.maxLevel};
    restart(next);
    return entry;
}

} // namespace viruro

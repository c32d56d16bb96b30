/*
 * AppClock anchors the wall time once at construction and adds steady-clock elapsed time to it,
 * while ManualClock keeps a settable date behind a mutex so tests can move it from any thread.
 */
#include "common/Clock.h"

namespace viruro {

AppClock::AppClock()
    : start_(std::chrono::time_point_cast<Seconds>(std::chrono::system_clock::now()))
    , origin_(std::chrono::steady_clock::now())
{
}

Date AppClock::now() const
{
    // Seconds holds a double, so neither cast drops the sub-second part of the start or of the
    // elapsed time.
    return start_ + std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now() - origin_);
}

AppClock& AppClock::shared()
{
    static AppClock clock;
    return clock;
}

ManualClock::ManualClock(Date start) : current_(start) {}

Date ManualClock::now() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

void ManualClock::set(Date date)
{
    std::lock_guard lock(mutex_);
    current_ = date;
}

void ManualClock::advance(Seconds by)
{
    std::lock_guard lock(mutex_);
    current_ += by;
}

} // namespace viruro

#pragma once

#include <chrono>
#include <mutex>

#include "common/Date.h"

namespace viruro {

// The source of "now" for every model. Thread-safe.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

// Reads the wall time once and then advances with the monotonic clock, so a step of the
// system clock never freezes or reverses the meter, the cue log or the session times.
class AppClock final : public Clock {
public:
    AppClock();
    Date now() const override;

    // The process-wide application clock.
    static AppClock& shared();

private:
    Date start_;
    std::chrono::steady_clock::time_point origin_;
};

// A clock that moves only when told; for tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = Date(Seconds(1'700'000'000.0)));
    Date now() const override;
    void set(Date date);
    void advance(Seconds by);

private:
    mutable std::mutex mutex_;
    Date current_;
};

} // namespace viruro

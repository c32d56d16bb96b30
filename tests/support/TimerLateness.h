#pragma once

#include <algorithm>
#include <chrono>

#include <QTimer>

namespace viruro::test {

// How late the event loop of the thread that makes it runs a repeating timer: the longest
// gap between two of its turns (the first from the object's making) beyond the interval,
// measured on that thread alone, while this object lives. A thread that waits on something for seconds shows here as
// seconds; a loaded machine shows as a few tens of milliseconds. The worst is also written to `report` as the object
// goes, whatever way its scope ends.
class TimerLateness {
public:
    explicit TimerLateness(std::chrono::milliseconds& report,
        std::chrono::milliseconds interval = std::chrono::milliseconds(50))
        : report_(report), interval_(interval), last_(std::chrono::steady_clock::now())
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            worst_ = std::max(worst_, lateness(now));
            last_ = now;
        });
        timer_.start();
    }

    ~TimerLateness() { report_ = worst(); }
    TimerLateness(const TimerLateness&) = delete;
    TimerLateness& operator=(const TimerLateness&) = delete;

    // Counting the turn that is due now, if it is late.
    std::chrono::milliseconds worst() const { return std::max(worst_, lateness(std::chrono::steady_clock::now())); }

private:
    std::chrono::milliseconds lateness(std::chrono::steady_clock::time_point now) const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - last_ - interval_);
    }

    std::chrono::milliseconds& report_;
    std::chrono::milliseconds interval_;
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    std::chrono::milliseconds worst_{0};
};

} // namespace viruro::test

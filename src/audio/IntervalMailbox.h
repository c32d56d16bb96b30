#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/LockFreeRing.h"
#include "measurement/MeasurementInterval.h"

class QSocketNotifier;

namespace viruro {

// Carries measurement intervals from the capture thread to the main thread, in capture
// order. Posting copies the interval into a preallocated ring and wakes the main thread's
// event loop through an eventfd, so the capture thread neither allocates nor touches a Qt
// object. Created and destroyed on the main thread.
class IntervalMailbox {
public:
    // `receiver` runs on the main thread with each interval.
    explicit IntervalMailbox(std::function<void(const MeasurementInterval&)> receiver, std::size_t capacity = 512);
    ~IntervalMailbox();
    IntervalMailbox(const IntervalMailbox&) = delete;
    IntervalMailbox& operator=(const IntervalMailbox&) = delete;

    // From the one capture thread. False when the main thread has fallen so far behind that
    // the ring is full; the interval is then dropped.
    bool post(const MeasurementInterval& interval);
    // From the capture thread: the input lost `seconds` of audio (its buffers overran). The
    // main thread logs it.
    void postLostAudio(double seconds);
    // On the main thread: hands over at once what was posted and not yet delivered, so
    // nothing captured before a stop arrives after it.
    void deliverPending();

private:
    void wake();

    std::function<void(const MeasurementInterval&)> receiver_;
    LockFreeRing<MeasurementInterval> ring_;
    int eventFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<double> lostSeconds_{0};
};

} // namespace viruro

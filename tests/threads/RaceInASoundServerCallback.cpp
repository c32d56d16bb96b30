// A race made on purpose between a callback on the sound server's main-loop thread and the
// window's thread, which ThreadSanitizer must report with the run's suppressions. Every such
// callback has libpulse in its stack, and the thread it runs on was made by libpulse, so a
// suppression that names libpulse's modules passes over everything where the capture, the
// sound server's thread and the window's thread meet.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <pulse/rtclock.h>

#include "EventLoopWait.h"
#include "audio/PulseContext.h"

namespace {

int unordered = 0; // written by both threads, with nothing ordering the two writes
std::atomic<bool> callbackRan{false};

void timerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void*) noexcept
{
    ++unordered;
    callbackRan.store(true, std::memory_order_release);
}

} // namespace

int main()
{
    viruro::PulseContext pulse;
    pa_time_event* timer = nullptr;
    {
        viruro::PulseContext::Lock lock(pulse);
        timer = pulse.startTimer(pa_rtclock_now() + 50'000, &timerFired, nullptr);
    }
    if (timer == nullptr) {
        std::puts("no timer could be made");
        return 1;
    }
    // Without the lock, and before anything was heard from the callback: whichever write
    // comes second, nothing orders it after the first.
    ++unordered;
    const auto until = std::chrono::steady_clock::now() + viruro::test::patience;
    while (!callbackRan.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= until) {
            std::puts("the timer's callback never ran");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    viruro::PulseContext::Lock lock(pulse);
    pulse.cancelTimer(timer);
    return 0;
}

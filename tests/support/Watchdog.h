#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace viruro::test {

// Runs `action` on a thread of its own once `patience` has passed, unless it is destroyed
// first. Releases code under test that would otherwise wait for ever, so a missing deadline
// fails a test (fired() is true) instead of hanging it.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds patience, std::function<void()> action)
        : thread_([this, patience, action = std::move(action)] {
              // Short sleeps rather than a timed wait on a condition variable, which
              // ThreadSanitizer cannot follow here.
              const auto until = std::chrono::steady_clock::now() + patience;
              while (!stopping_) {
                  if (std::chrono::steady_clock::now() >= until) {
                      fired_ = true;
                      action();
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~Watchdog()
    {
        stopping_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const { return fired_; }

private:
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;
};

} // namespace viruro::test

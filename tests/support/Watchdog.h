#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace viruro::test {

// Runs `action` on a thread of its own once `patience` has passed, unless it is destroyed
// first. Releases code under test that would otherwise wait for ever, so a missing deadline
// fails a test (fired() is true) instead of hanging it.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds patience, std::function<void()> action)
        : thread_([this, patience, action = std::move(action)] {
              std::unique_lock lock(mutex_);
              if (stop_.wait_for(lock, patience, [this] { return stopping_; }))
                  return;
              fired_ = true;
              lock.unlock();
              action();
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;
};

} // namespace viruro::test

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <avahi-common/watch.h>

namespace viruro {

// A thread of its own that runs Avahi's event loop and the jobs handed to it. Avahi's client
// library waits on the daemon over the system bus whenever a client, browser, resolver or
// entry group is made, changed or freed, for as long as 25 s when the daemon hangs: every such
// call runs here, never on the window's thread, and the jobs are the only way in. The queue
// between the threads is held only to add or take a job, never while a job runs, so posting
// never waits on the daemon.
class AvahiThread {
public:
    using Clock = std::chrono::steady_clock;
    // What the thread shares with this object, which it may outlive (see the destructor).
    struct State;

    AvahiThread();
    // Lets the jobs posted before it run, then ends the thread. It waits for that briefly:
    // a thread still waiting on a hung daemon is left to finish on its own.
    ~AvahiThread();
    AvahiThread(const AvahiThread&) = delete;
    AvahiThread& operator=(const AvahiThread&) = delete;

    // Runs `job` on this thread after the jobs posted before it. Any thread; never waits.
    void post(std::function<void()> job);

    // When the oldest job that has not finished was posted: the daemon has owed an answer
    // since then at the latest. Nothing while no job waits or runs. Any thread.
    std::optional<Clock::time_point> waitingSince() const;

    // On the Avahi thread only, from a job or an Avahi callback:
    //
    // Avahi's event loop, for the clients made there; null when it could not be made.
    static const AvahiPoll* poll();
    // Runs `task` once the jobs queued now have run, before Avahi's event loop turns again;
    // from an Avahi callback, after the next turn.
    static void afterJobs(std::function<void()> task);

private:
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace viruro

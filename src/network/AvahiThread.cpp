#include "network/AvahiThread.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <avahi-common/simple-watch.h>

#include "network/AvahiCallback.h"

namespace viruro {

struct AvahiThread::State {
    struct Job {
        std::function<void()> run;
        Clock::time_point posted;
    };

    State() : wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), finished(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~State()
    {
        for (int fd : {wake, finished})
            if (fd >= 0)
                ::close(fd);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    static void signal(int fd)
    {
        const std::uint64_t one = 1;
        // The counter cannot overflow here; a failed write would only leave a job for the next wake.
        [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
    }

    mutable std::mutex mutex;
    std::deque<Job> jobs;                     // guarded by mutex
    std::optional<Clock::time_point> running; // guarded by mutex: when the running job was posted
    bool quitting = false;                    // guarded by mutex

    const int wake;     // counts posted jobs; the thread waits on it
    const int finished; // written as the thread ends

    // The thread's own.
    AvahiSimplePoll* simplePoll = nullptr;
    std::vector<std::function<void()>> afterJobs;
    bool draining = false;
};

namespace {

// The state of the Avahi thread that runs on this thread, if any.
thread_local AvahiThread::State* current = nullptr;

// Runs the jobs queued, then the tasks they left for after them, until the queue is empty;
// true when the thread is to end.
bool drain(AvahiThread::State& state)
{
    for (;;) {
        state.draining = true;
        for (;;) {
            std::function<void()> job;
            {
                const std::lock_guard lock(state.mutex);
                if (state.jobs.empty())
                    break;
                job = std::move(state.jobs.front().run);
                state.running = state.jobs.front().posted;
                state.jobs.pop_front();
            }
            // What the job holds goes here too, on this thread.
            guardedAvahiCallback("A DNS-SD job", [&job] {
                auto run = std::move(job);
                run();
            });
        }
        while (!state.afterJobs.empty()) {
            auto tasks = std::move(state.afterJobs);
            state.afterJobs.clear();
            for (auto& task : tasks)
                guardedAvahiCallback("A DNS-SD task", [&task] {
                    auto run = std::move(task);
                    run();
                });
        }
        state.draining = false;
        const std::lock_guard lock(state.mutex);
        if (state.jobs.empty()) {
            state.running.reset();
            return state.quitting;
        }
    }
}

void takeWake(const AvahiThread::State& state)
{
    std::uint64_t count = 0;
    [[maybe_unused]] auto read = ::read(state.wake, &count, sizeof count);
}

void onWake(AvahiWatch*, int, AvahiWatchEvent, void* userdata)
{
    guardedAvahiCallback("DNS-SD jobs", [userdata] {
        auto& state = *static_cast<AvahiThread::State*>(userdata);
        takeWake(state);
        if (drain(state))
            avahi_simple_poll_quit(state.simplePoll);
    });
}

// Without Avahi's event loop (no memory for it) the jobs still run, and fail.
void runWithoutEventLoop(AvahiThread::State& state)
{
    for (;;) {
        pollfd wake{state.wake, POLLIN, 0};
        if (::poll(&wake, 1, -1) < 0 && errno != EINTR)
            return;
        takeWake(state);
        if (drain(state))
            return;
    }
}

} // namespace

AvahiThread::AvahiThread() : state_(std::make_shared<State>()), thread_(run, state_)
{
    pthread_setname_np(thread_.native_handle(), "viruro-avahi");
}

AvahiThread::~AvahiThread()
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->quitting = true;
    }
    State::signal(state_->wake);
    // The jobs left are mostly handles to free, which closing their connections does without
    // a call to the daemon each; only a call already waiting on a hung daemon takes longer.
    pollfd finished{state_->finished, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&finished, 1, 2000);
    while (ready < 0 && errno == EINTR);
    if (ready > 0)
        thread_.join();
    else
        thread_.detach(); // it holds the state it needs, and ends when the daemon answers or the call times out
}

void AvahiThread::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->jobs.push_back({std::move(job), Clock::now()});
    }
    State::signal(state_->wake);
}

std::optional<AvahiThread::Clock::time_point> AvahiThread::waitingSince() const
{
    const std::lock_guard lock(state_->mutex);
    if (state_->running)
        return state_->running;
    if (!state_->jobs.empty())
        return state_->jobs.front().posted;
    return std::nullopt;
}

const AvahiPoll* AvahiThread::poll()
{
    return current != nullptr && current->simplePoll != nullptr ? avahi_simple_poll_get(current->simplePoll) : nullptr;
}

void AvahiThread::afterJobs(std::function<void()> task)
{
    if (current == nullptr)
        return;
    if (current->draining) {
        current->afterJobs.push_back(std::move(task));
        return;
    }
    // From an Avahi callback: after the next turn of the event loop instead.
    {
        const std::lock_guard lock(current->mutex);
        current->jobs.push_back({std::move(task), Clock::now()});
    }
    State::signal(current->wake);
}

void AvahiThread::run(const std::shared_ptr<State>& state)
{
    // Signals are for the main thread, which handles them.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);

    current = state.get();
    state->simplePoll = avahi_simple_poll_new();
    AvahiWatch* watch = nullptr;
    if (state->simplePoll != nullptr) {
        const AvahiPoll* api = avahi_simple_poll_get(state->simplePoll);
        watch = api->watch_new(api, state->wake, AVAHI_WATCH_IN, onWake, state.get());
        if (watch != nullptr) {
            while (avahi_simple_poll_iterate(state->simplePoll, -1) == 0) {}
            api->watch_free(watch);
        }
    }
    if (watch == nullptr)
        runWithoutEventLoop(*state);
    if (state->simplePoll != nullptr)
        avahi_simple_poll_free(state->simplePoll);
    state->simplePoll = nullptr;
    current = nullptr;
    State::signal(state->finished);
}

} // namespace viruro

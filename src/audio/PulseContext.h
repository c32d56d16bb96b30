#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <pulse/mainloop-api.h>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace viruro {

// One connection to the sound server through libpulse's threaded main loop. Every libpulse
// call on the context, or on a stream made from it, happens while `Lock` is held; libpulse
// runs its callbacks on the main loop's own thread with the lock held.
//
// The window's thread waits here for the server's answers, so every wait has a deadline:
// a server that does not answer within `answerTimeout` is treated as gone. Its connection
// is dropped and a new one is attempted in the background without anyone waiting for it;
// until the server answers that attempt, every request fails at once, and when it does,
// the change callback runs so the program looks at the server again.
//
// While it is asked to stay connected, a connection that could not be made or was lost is
// attempted again every `retryInterval` in the background, so a server that restarts, or
// starts after the program, is found without anyone asking for it.
class PulseContext {
public:
    static constexpr std::chrono::milliseconds kAnswerTimeout{2000};
    static constexpr std::chrono::milliseconds kRetryInterval{2000};

    explicit PulseContext(std::chrono::milliseconds answerTimeout = kAnswerTimeout,
        std::chrono::milliseconds retryInterval = kRetryInterval);
    ~PulseContext();
    PulseContext(const PulseContext&) = delete;
    PulseContext& operator=(const PulseContext&) = delete;

    class Lock {
    public:
        explicit Lock(PulseContext& pulse);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* mainloop_;
    };

    // A point in the main loop's monotonic time, in microseconds.
    using Deadline = std::uint64_t;

    // With the lock held: the connected context, connecting first when there is none or the
    // server went away. Nothing when no server answers in time.
    pa_context* connectedContext();

    // With the lock held: the context when it is connected now. Otherwise nothing, at once:
    // an attempt to connect is started in the background unless one is under way, and the
    // connection observers hear how it ends.
    pa_context* contextIfConnected();

    // With the lock held: whether a connection is up now.
    bool isConnected() const;
    // With the lock held: whether an attempt to connect is under way.
    bool isConnecting() const;

    // With the lock held: while true, a connection that fails or is lost is attempted again
    // every retry interval, in the background; the change callback runs once one answers.
    void setStaysConnected(bool staysConnected);

    // With the lock held: waits until `operation` has completed or been cancelled, then
    // releases it. False for a null operation (the request could not be sent) and when the
    // server did not answer in time: the operation is then cancelled, so its callback never
    // runs, and the server is treated as gone (`giveUp`).
    bool await(pa_operation* operation);

    // With the lock held: the deadline of a wait that starts now.
    Deadline deadline() const;
    // With the lock held: waits for the next callback's signal, but not past `deadline`.
    // False, without waiting, once the deadline has passed; the caller then gives up.
    bool waitUntil(Deadline deadline);
    // From a callback: wakes the thread waiting in `await` or `waitUntil`.
    void signal();

    // With the lock held: runs `callback` on the main loop's thread, with the lock held, at
    // `deadline`, unless cancelled first with `cancelTimer` (which also releases a timer that
    // has run and clears it). Nothing when no timer could be made.
    pa_time_event* startTimer(Deadline deadline, pa_time_event_cb_t callback, void* userdata);
    void cancelTimer(pa_time_event*& timer);

    // With the lock held: the server did not answer in time. Drops the connection (its
    // streams fail) and connects again in the background.
    void giveUp();

    // The last error of the context, as libpulse words it.
    std::string lastError();
    // The text of an error for a server that did not answer in time.
    std::string timeoutError() const;

    // Called on the main loop's thread, with the lock held, for every change of the
    // server's sources or of its defaults, when the connection is lost, and when a server
    // that had stopped answering, or that answers a background attempt, answers. Set with
    // the lock held.
    void setChangeCallback(std::function<void()> callback);

    // With the lock held: `observer` runs on the main loop's thread, with the lock held,
    // whenever an attempt to connect ends (answered or not) and when the connection is lost,
    // until it is removed by its `owner`.
    void addConnectionObserver(const void* owner, std::function<void()> observer);
    void removeConnectionObserver(const void* owner);

private:
    struct Observer {
        const void* owner;
        std::function<void()> callback;
    };

    static void contextStateChanged(pa_context* context, void* self) noexcept;
    bool startConnecting();
    pa_context* awaitConnection();
    void announceChange() noexcept;
    void notifyObservers() noexcept;
    void disconnect();
    void reportNoServer();
    void scheduleRetry();
    void retry() noexcept;
    void connectInBackground();

    const std::chrono::milliseconds answerTimeout_;
    const std::chrono::milliseconds retryInterval_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    // Never connected: it only makes timers, which need a context but not a connection.
    pa_context* timerContext_ = nullptr;
    std::function<void()> changeCallback_;
    std::vector<Observer> observers_;
    Deadline connectDeadline_ = 0;
    pa_time_event* retryTimer_ = nullptr;
    bool staysConnected_ = false;
    bool wasReady_ = false;
    bool announceWhenReady_ = false; // nobody waits for the pending attempt, or a waiter gave up
    bool reportedNoServer_ = false;
};

} // namespace viruro

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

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
class PulseContext {
public:
    static constexpr std::chrono::milliseconds kAnswerTimeout{2000};

    explicit PulseContext(std::chrono::milliseconds answerTimeout = kAnswerTimeout);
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

    // With the lock held: the server did not answer in time. Drops the connection (its
    // streams fail) and connects again in the background.
    void giveUp();

    // The last error of the context, as libpulse words it.
    std::string lastError();
    // The text of an error for a server that did not answer in time.
    std::string timeoutError() const;

    // Called on the main loop's thread, with the lock held, for every change of the
    // server's sources or of its defaults, when the connection is lost, and when a server
    // that had stopped answering answers again. Set with the lock held.
    void setChangeCallback(std::function<void()> callback);

private:
    static void contextStateChanged(pa_context* context, void* self) noexcept;
    bool startConnecting();
    pa_context* awaitConnection();
    void announceChange() noexcept;
    void disconnect();
    void reportNoServer();

    const std::chrono::milliseconds answerTimeout_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void()> changeCallback_;
    Deadline connectDeadline_ = 0;
    bool wasReady_ = false;
    bool announceWhenReady_ = false; // a waiter gave up on the pending connection
    bool reportedNoServer_ = false;
};

} // namespace viruro

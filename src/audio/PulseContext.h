#pragma once

#include <functional>
#include <mutex>
#include <string>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace viruro {

// One connection to the sound server through libpulse's threaded main loop. Every libpulse
// call on the context, or on a stream made from it, happens while `Lock` is held; libpulse
// runs its callbacks on the main loop's own thread with the lock held.
class PulseContext {
public:
    PulseContext();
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

    // With the lock held: the connected context, connecting first when there is none or the
    // server went away. Nothing when no server answers.
    pa_context* connectedContext();

    // With the lock held: waits until `operation` has completed or been cancelled, then
    // releases it. False for a null operation (the request could not be sent).
    bool await(pa_operation* operation);

    // With the lock held: waits for the next callback's signal.
    void wait();
    // From a callback: wakes the thread waiting in `await` or `wait`.
    void signal();

    // The last error of the context, as libpulse words it.
    std::string lastError();

    // Called on the main loop's thread, with the lock held, for every change of the
    // server's sources or of its defaults and when the connection is lost. Set with the
    // lock held.
    void setChangeCallback(std::function<void()> callback);

private:
    static void contextStateChanged(pa_context* context, void* self);
    void disconnect();

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void()> changeCallback_;
    bool wasReady_ = false;
};

} // namespace viruro

/*
 * Keeps one connection to the sound server on a threaded main loop, for the engines and outputs to
 * share. Waits here release the main loop's lock through pa_threaded_mainloop_wait and wake on
 * signal(), which the state callback sends and which a timer at the deadline sends if nothing else
 * does. A connection attempt is waited for only until its own deadline; after that it goes on
 * unwatched, and when it becomes ready the change callback and the connection observers hear of
 * it. When an attempt fails or a connection is lost while staysConnected_ is set, a retry timer
 * starts a new attempt after the retry interval. timerContext_ is never connected; it only serves
 * to make timers on the loop.
 */
#include "audio/PulseContext.h"

#include <exception>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include "audio/AudioLog.h"
#include "common/NumberText.h"

namespace viruro {

PulseContext::PulseContext(std::chrono::milliseconds answerTimeout, std::chrono::milliseconds retryInterval)
    : answerTimeout_(answerTimeout), retryInterval_(retryInterval)
{
    mainloop_ = pa_threaded_mainloop_new();
    // With no main loop, Lock, connectedContext, contextIfConnected and the destructor all find
    // mainloop_ null and do nothing.
    if (mainloop_ == nullptr)
        return;
    pa_threaded_mainloop_set_name(mainloop_, "viruro-pulse");
    // The loop is freed and nulled here so the destructor does not stop a loop that never ran.
    if (pa_threaded_mainloop_start(mainloop_) < 0) {
        pa_threaded_mainloop_free(mainloop_);
        mainloop_ = nullptr;
        return;
    }
    // The loop's thread already runs, so the timer context is made under its lock.
    Lock lock(*this);
    timerContext_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Viruro Live");
}

PulseContext::~PulseContext()
{
    if (mainloop_ == nullptr)
        return;
    {
        Lock lock(*this);
        // The change callback and observers are cleared and retries switched off first, so the
        // disconnect below reaches nobody and schedules nothing.
        changeCallback_ = nullptr;
        observers_.clear();
        staysConnected_ = false;
        cancelTimer(retryTimer_);
        disconnect();
        if (timerContext_ != nullptr)
            pa_context_unref(timerContext_);
        timerContext_ = nullptr;
    }
    // Stopped only after the block has released the lock.
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

PulseContext::Lock::Lock(PulseContext& pulse) : mainloop_(pulse.mainloop_)
{
    if (mainloop_ != nullptr)
        pa_threaded_mainloop_lock(mainloop_);
}

PulseContext::Lock::~Lock()
{
    if (mainloop_ != nullptr)
        pa_threaded_mainloop_unlock(mainloop_);
}

// Returns the context only once it is ready: a ready context is returned at once, a pending one is
// waited for until its deadline, and a failed one is dropped and a new attempt waited for. nullptr
// means no server, or no answer yet.
pa_context* PulseContext::connectedContext()
{
    if (mainloop_ == nullptr)
        return nullptr;
    if (context_ != nullptr) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY)
            return context_;
        // An attempt still under way is waited for only until its own deadline, so a
        // server that does not answer holds up one request, not every one after it.
        if (PA_CONTEXT_IS_GOOD(state))
            return awaitConnection();
        disconnect();
    }
    if (!startConnecting())
        return nullptr;
    return awaitConnection();
}

// Never waits: when no attempt is under way it starts one and returns nullptr, and the change
// callback tells when the server answers.
pa_context* PulseContext::contextIfConnected()
{
    if (mainloop_ == nullptr)
        return nullptr;
    if (isConnected())
        return context_;
    if (!isConnecting())
        connectInBackground();
    return nullptr;
}

bool PulseContext::isConnected() const
{
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseContext::isConnecting() const
{
    if (context_ == nullptr)
        return false;
    const pa_context_state_t state = pa_context_get_state(context_);
    return PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY;
}

void PulseContext::setStaysConnected(bool staysConnected)
{
    staysConnected_ = staysConnected;
    if (!staysConnected)
        cancelTimer(retryTimer_);
    else if (!isConnected() && !isConnecting())
        scheduleRetry();
}

// Any earlier context is dropped first. When startConnecting fails it has already reported it and
// scheduled a retry.
void PulseContext::connectInBackground()
{
    disconnect();
    if (!startConnecting())
        return;
    // Whoever asks meanwhile waits for it as for any attempt; the change callback and the
    // observers tell everyone else how it ends.
    announceWhenReady_ = true;
}

// At most one retry timer at a time. pa_rtclock_now counts microseconds, so a retry interval of
// 2000 ms adds 2000000.
void PulseContext::scheduleRetry()
{
    if (!staysConnected_ || retryTimer_ != nullptr || mainloop_ == nullptr)
        return;
    const auto interval = static_cast<Deadline>(std::chrono::microseconds(retryInterval_).count());
    retryTimer_ = startTimer(
        pa_rtclock_now() + interval,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) noexcept {
            static_cast<PulseContext*>(self)->retry();
        },
        this);
}

void PulseContext::retry() noexcept
{
    // Nulls retryTimer_, so a failure of this attempt can schedule the next one.
    cancelTimer(retryTimer_);
    // An attempt under way, or a connection that is up, needs no other.
    if (!staysConnected_ || isConnected() || isConnecting())
        return;
    try {
        connectInBackground();
    } catch (...) {
        // Nothing of it can throw but the log; the next failure schedules the next attempt.
    }
}

bool PulseContext::startConnecting()
{
    // Each attempt gets a fresh context; the old one must already be gone, or it would be leaked.
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Viruro Live");
    if (context_ == nullptr)
        return false;
    pa_context_set_state_callback(context_, &PulseContext::contextStateChanged, this);
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context*, pa_subscription_event_type_t, uint32_t, void* self) noexcept {
            static_cast<PulseContext*>(self)->announceChange();
        },
        this);
    // The attempt's own deadline, which later callers of awaitConnection share instead of each
    // getting a new one.
    connectDeadline_ = deadline();
    announceWhenReady_ = false;
    // A measuring application must not start a sound server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        // disconnect nulls context_, so the caller's checks find no connection.
        disconnect();
        reportNoServer();
        scheduleRetry();
        return false;
    }
    return true;
}

// Loops because any signal on the loop wakes the wait, not only this context's state changes.
pa_context* PulseContext::awaitConnection()
{
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY)
            return context_;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            disconnect();
            reportNoServer();
            return nullptr;
        }
        if (!waitUntil(connectDeadline_)) {
            // The attempt goes on; when the server answers, the change callback says so.
            if (!announceWhenReady_)
                qCWarning(audioLog).noquote() << QString::fromStdString(timeoutError());
            // Set on every timeout, so the warning is logged once per attempt and the ready state
            // announces the change.
            announceWhenReady_ = true;
            return nullptr;
        }
    }
}

// Runs on the loop's thread with its lock held, so it may use every field the waiters use.
void PulseContext::contextStateChanged(pa_context* context, void* self) noexcept
{
    auto* pulse = static_cast<PulseContext*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        pulse->wasReady_ = true;
        if (pulse->reportedNoServer_) {
            try {
                qCInfo(audioLog) << "The sound server answers";
            } catch (...) {
            }
        }
        pulse->reportedNoServer_ = false;
        // Nobody waits for the answer: the server handles requests in order.
        if (pa_operation* subscription = pa_context_subscribe(context,
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
                nullptr))
            pa_operation_unref(subscription);
        // Only an attempt that someone gave up waiting for is announced here; one answered in time
        // was seen by its waiter.
        if (pulse->announceWhenReady_) {
            pulse->announceWhenReady_ = false;
            pulse->announceChange();
        }
        pulse->notifyObservers();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        if (pulse->wasReady_) {
            // A connection that was up and is lost changes what can be listed.
            pulse->wasReady_ = false;
            pulse->announceChange();
        }
        // Observers hear of every ready or failed state, even of an attempt that never became
        // ready.
        pulse->notifyObservers();
        // Does nothing unless the connection is meant to stay up.
        pulse->scheduleRetry();
    }
    // Wakes any waiter in waitUntil so it rechecks the state.
    pulse->signal();
}

void PulseContext::notifyObservers() noexcept
{
    try {
        // An observer may add or remove observers.
        const std::vector<Observer> observers = observers_;
        for (const Observer& observer : observers)
            observer.callback();
    } catch (const std::exception& error) {
        qCCritical(audioLog) << "A sound server notice was lost:" << error.what();
    } catch (...) {
        qCCritical(audioLog) << "A sound server notice was lost";
    }
}

void PulseContext::addConnectionObserver(const void* owner, std::function<void()> observer)
{
    observers_.push_back({owner, std::move(observer)});
}

void PulseContext::removeConnectionObserver(const void* owner)
{
    std::erase_if(observers_, [owner](const Observer& observer) { return observer.owner == owner; });
}

void PulseContext::reportNoServer()
{
    // Asked again at every device change: one line until a server answers.
    if (reportedNoServer_)
        return;
    reportedNoServer_ = true;
    qCWarning(audioLog) << "No sound server answers; the level shows once one does";
}

void PulseContext::announceChange() noexcept
{
    try {
        if (changeCallback_)
            changeCallback_();
    } catch (const std::exception& error) {
        qCCritical(audioLog) << "A sound server notice was lost:" << error.what();
    } catch (...) {
        qCCritical(audioLog) << "A sound server notice was lost";
    }
}

// True when the operation finished before the deadline. On a timeout the connection is given up
// and replaced, since a server that misses one answer is not trusted to send the next.
bool PulseContext::await(pa_operation* operation)
{
    if (operation == nullptr)
        return false;
    const Deadline until = deadline();
    bool answered = true;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        if (!waitUntil(until)) {
            answered = false;
            // Its callback refers to the waiter's stack: it must never run now.
            pa_operation_cancel(operation);
            break;
        }
    }
    pa_operation_unref(operation);
    if (!answered)
        giveUp();
    return answered;
}

PulseContext::Deadline PulseContext::deadline() const
{
    // An answerTimeout_ of 5000 ms gives now plus 5000000 microseconds.
    return pa_rtclock_now() + static_cast<Deadline>(std::chrono::microseconds(answerTimeout_).count());
}

// True after one wake, whether from a signal or the timer; the caller rechecks its condition and
// the next call returns false once the deadline has passed. False at once with no context.
bool PulseContext::waitUntil(Deadline deadline)
{
    if (context_ == nullptr || pa_rtclock_now() >= deadline)
        return false;
    // A timer of the main loop wakes this wait at the deadline if nothing else does.
    pa_time_event* timer = startTimer(
        deadline,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) noexcept {
            static_cast<PulseContext*>(self)->signal();
        },
        this);
    pa_threaded_mainloop_wait(mainloop_);
    // A signal that arrived first leaves the timer pending; it is freed so it cannot signal later.
    cancelTimer(timer);
    return true;
}

pa_time_event* PulseContext::startTimer(Deadline deadline, pa_time_event_cb_t callback, void* userdata)
{
    if (timerContext_ == nullptr)
        return nullptr;
    return pa_context_rttime_new(timerContext_, deadline, callback, userdata);
}

// Takes the pointer by reference so the caller's copy is nulled and not freed twice.
void PulseContext::cancelTimer(pa_time_event*& timer)
{
    if (timer == nullptr)
        return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    api->time_free(timer);
    timer = nullptr;
}

void PulseContext::signal()
{
    pa_threaded_mainloop_signal(mainloop_, 0);
}

// Drops a connection that did not answer and starts a fresh one in the background. Setting
// connectDeadline_ to now makes any awaitConnection on it return at once.
void PulseContext::giveUp()
{
    if (context_ == nullptr)
        return;
    qCWarning(audioLog).noquote() << QString::fromStdString(timeoutError());
    disconnect();
    if (!startConnecting())
        return;
    // Nobody waits for this attempt: it only tells when the server answers again.
    connectDeadline_ = pa_rtclock_now();
    announceWhenReady_ = true;
}

std::string PulseContext::lastError()
{
    if (context_ == nullptr)
        return "no connection to the sound server";
    return pa_strerror(pa_context_errno(context_));
}

std::string PulseContext::timeoutError() const
{
    // 2500 ms reads as 2.5 s.
    return "The sound server didn't answer within " + NumberText::shortest(double(answerTimeout_.count()) / 1000) + " s";
}

void PulseContext::setChangeCallback(std::function<void()> callback)
{
    changeCallback_ = std::move(callback);
}

void PulseContext::disconnect()
{
    if (context_ == nullptr)
        return;
    // Callbacks are cleared first, so the disconnect's own state change runs no retry and no
    // announcement.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    // A connection dropped here on purpose is not later reported as lost.
    wasReady_ = false;
    announceWhenReady_ = false;
}

} // namespace viruro

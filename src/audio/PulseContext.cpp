#include "audio/PulseContext.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

namespace viruro {

PulseContext::PulseContext()
{
    mainloop_ = pa_threaded_mainloop_new();
    if (mainloop_ == nullptr)
        return;
    pa_threaded_mainloop_set_name(mainloop_, "viruro-pulse");
    if (pa_threaded_mainloop_start(mainloop_) < 0) {
        pa_threaded_mainloop_free(mainloop_);
        mainloop_ = nullptr;
    }
}

PulseContext::~PulseContext()
{
    if (mainloop_ == nullptr)
        return;
    {
        Lock lock(*this);
        changeCallback_ = nullptr;
        disconnect();
    }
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

pa_context* PulseContext::connectedContext()
{
    if (mainloop_ == nullptr)
        return nullptr;
    if (context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY)
        return context_;
    disconnect();

    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Viruro Live");
    if (context_ == nullptr)
        return nullptr;
    pa_context_set_state_callback(context_, &PulseContext::contextStateChanged, this);
    // A measuring application must not start a sound server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        disconnect();
        return nullptr;
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            disconnect();
            return nullptr;
        }
        wait();
    }
    wasReady_ = true;

    pa_context_set_subscribe_callback(
        context_,
        [](pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
            auto* pulse = static_cast<PulseContext*>(self);
            if (pulse->changeCallback_)
                pulse->changeCallback_();
        },
        this);
    await(pa_context_subscribe(
        context_, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
        [](pa_context*, int, void* self) { static_cast<PulseContext*>(self)->signal(); }, this));
    return context_;
}

void PulseContext::contextStateChanged(pa_context* context, void* self)
{
    auto* pulse = static_cast<PulseContext*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    // A connection that was up and is lost changes what can be listed.
    if (!PA_CONTEXT_IS_GOOD(state) && pulse->wasReady_) {
        pulse->wasReady_ = false;
        if (pulse->changeCallback_)
            pulse->changeCallback_();
    }
    pulse->signal();
}

bool PulseContext::await(pa_operation* operation)
{
    if (operation == nullptr)
        return false;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        wait();
    pa_operation_unref(operation);
    return true;
}

void PulseContext::wait()
{
    pa_threaded_mainloop_wait(mainloop_);
}

void PulseContext::signal()
{
    pa_threaded_mainloop_signal(mainloop_, 0);
}

std::string PulseContext::lastError()
{
    if (context_ == nullptr)
        return "no connection to the sound server";
    return pa_strerror(pa_context_errno(context_));
}

void PulseContext::setChangeCallback(std::function<void()> callback)
{
    changeCallback_ = std::move(callback);
}

void PulseContext::disconnect()
{
    if (context_ == nullptr)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    wasReady_ = false;
}

} // namespace viruro

/*
 * Opens one Avahi client on the Avahi thread's event loop, passes its state changes to the
 * opener's handler, and counts the handles that use it. Each handle's release queues a function
 * that frees what it made, and the first release in a batch schedules settle() for after the
 * queued jobs. At that point, if handles remain, the queued functions run; if none remain, the
 * client itself is freed instead. Everything here runs on the Avahi thread.
 */
#include "network/AvahiSession.h"

#include <utility>

#include <avahi-common/error.h>

#include "network/AvahiCallback.h"
#include "network/AvahiThread.h"

namespace viruro {

AvahiSession::AvahiSession(StateHandler onState)
    : onState_(std::move(onState))
{
}

std::shared_ptr<AvahiSession> AvahiSession::open(StateHandler onState, std::string& error)
{
    const AvahiPoll* poll = AvahiThread::poll();
    if (poll == nullptr) {
        error = errorText(AVAHI_ERR_NO_MEMORY);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it; a shared_ptr is still needed
    // because release() uses shared_from_this().
    std::shared_ptr<AvahiSession> session(new AvahiSession(std::move(onState)));
    int code = 0;
    // The callback may fire before this returns, so onState_ is set first. On failure the session
    // dies on return, and its destructor sees a null client.
    session->client_ = avahi_client_new(poll, AvahiClientFlags(0), clientCallback, session.get(), &code);
    if (session->client_ == nullptr) {
        error = errorText(code);
        return nullptr;
    }
    return session;
}

AvahiSession::~AvahiSession()
{
    closeClient();
}

std::string AvahiSession::lastError() const
{
    // Once the client is freed, the error text is that of AVAHI_ERR_DISCONNECTED.
    return errorText(client_ != nullptr ? avahi_client_errno(client_) : AVAHI_ERR_DISCONNECTED);
}

void AvahiSession::release(std::function<void()> free)
{
    --users_;
    frees_.push_back(std::move(free));
    // Only the first release before settle() schedules it; later ones just add their function to
    // frees_.
    if (std::exchange(settling_, true))
        return;
    // The captured pointer keeps the session alive until settle() runs, even if every handle has
    // dropped it.
    AvahiThread::afterJobs([self = shared_from_this()] { self->settle(); });
}

void AvahiSession::settle()
{
    settling_ = false;
    // Clearing after the move leaves frees_ empty rather than in a moved-from state.
    auto frees = std::move(frees_);
    frees_.clear();
    // Example: with a browser and two resolvers, users_ is 3. If both resolvers release in one
    // turn, users_ becomes 1 and both frees run. If the browser also releases first, users_ is 0
    // and the client is freed instead.
    if (users_ > 0) {
        for (auto& free : frees)
            free();
        return;
    }
    closeClient();
}

void AvahiSession::closeClient()
{
    // Clearing the handler first means freeing the client reports no state to anyone.
    onState_ = nullptr;
    if (client_ != nullptr)
        avahi_client_free(std::exchange(client_, nullptr));
}

std::string AvahiSession::errorText(int error)
{
    const char* text = avahi_strerror(error);
    return text != nullptr ? text : "Unknown error";
}

void AvahiSession::clientCallback(AvahiClient* client, AvahiClientState state, void* userdata)
{
    guardedAvahiCallback("DNS-SD client state", [&] {
        auto* session = static_cast<AvahiSession*>(userdata);
        if (session->onState_)
            session->onState_(client, state);
    });
}

} // namespace viruro

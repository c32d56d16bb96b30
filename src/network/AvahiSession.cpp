#include "network/AvahiSession.h"

#include <avahi-common/error.h>

#include "network/NetworkLog.h"

namespace viruro {

AvahiSession::AvahiSession(StateHandler onState)
    : onState_(std::move(onState))
{
}

std::shared_ptr<AvahiSession> AvahiSession::open(StateHandler onState, std::string& error)
{
    std::shared_ptr<AvahiSession> session(new AvahiSession(std::move(onState)));
    int code = 0;
    session->client_ = avahi_client_new(session->poll_.api(), AvahiClientFlags(0), clientCallback, session.get(), &code);
    if (session->client_ == nullptr) {
        error = errorText(code);
        return nullptr;
    }
    return session;
}

AvahiSession::~AvahiSession()
{
    if (client_ != nullptr)
        avahi_client_free(client_);
}

std::string AvahiSession::lastError() const
{
    return errorText(client_ != nullptr ? avahi_client_errno(client_) : AVAHI_ERR_FAILURE);
}

std::string AvahiSession::errorText(int error)
{
    const char* text = avahi_strerror(error);
    return text != nullptr ? text : "Unknown error";
}

void AvahiSession::clientCallback(AvahiClient* client, AvahiClientState state, void* userdata)
{
    try {
        auto* session = static_cast<AvahiSession*>(userdata);
        if (session->onState_)
            session->onState_(client, state);
    } catch (const std::exception& error) {
        qCWarning(networkLog) << "DNS-SD client state could not be handled:" << error.what();
    } catch (...) {
        qCWarning(networkLog) << "DNS-SD client state could not be handled";
    }
}

} // namespace viruro

#pragma once

#include <functional>
#include <memory>
#include <string>

#include <avahi-client/client.h>

#include "network/AvahiQtPoll.h"

namespace viruro {

// One connection to the Avahi daemon over the system bus, driven by the Qt event loop. The
// browsers, resolvers and entry groups made on it must be freed before it.
class AvahiSession {
public:
    // Called inside Avahi's callback, the first time before open() returns.
    using StateHandler = std::function<void(AvahiClient* client, AvahiClientState state)>;

    // A session, or nothing with `error` set when no bus or daemon answers.
    static std::shared_ptr<AvahiSession> open(StateHandler onState, std::string& error);
    ~AvahiSession();
    AvahiSession(const AvahiSession&) = delete;
    AvahiSession& operator=(const AvahiSession&) = delete;

    AvahiClient* client() const { return client_; }
    // The text of the client's last error.
    std::string lastError() const;

    static std::string errorText(int error);

private:
    explicit AvahiSession(StateHandler onState);
    static void clientCallback(AvahiClient* client, AvahiClientState state, void* userdata);

    AvahiQtPoll poll_;
    StateHandler onState_;
    AvahiClient* client_ = nullptr;
};

} // namespace viruro

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <avahi-client/client.h>

namespace viruro {

// One connection to the Avahi daemon over the system bus, shared by the handles made on it (a
// browser and its resolvers, or a publisher). Made, used and freed on the Avahi thread only
// (AvahiThread); freeing it frees whatever was made on it.
class AvahiSession : public std::enable_shared_from_this<AvahiSession> {
public:
    // Called inside Avahi's callback, the first time before open() returns.
    using StateHandler = std::function<void(AvahiClient* client, AvahiClientState state)>;

    // A session, or nothing with `error` set when no bus or daemon answers.
    static std::shared_ptr<AvahiSession> open(StateHandler onState, std::string& error);
    ~AvahiSession();
    AvahiSession(const AvahiSession&) = delete;
    AvahiSession& operator=(const AvahiSession&) = delete;

    // Null once every handle has let the session go.
    AvahiClient* client() const { return client_; }
    // The text of the client's last error.
    std::string lastError() const;
    // No longer tells the one that opened the session of the client's state.
    void stopListening() { onState_ = nullptr; }

    // A handle begins to use the session ...
    void use() { ++users_; }
    // ... and lets it go: `free` frees what the handle made on the client. It runs once the
    // jobs queued now have run, unless every handle has let the session go by then: the client
    // is then freed, which closes the connection first and so frees all of it without a call
    // to the daemon each (one that a hung daemon would hold for 25 s). `free` must not refer
    // to the handle, which may be gone by then.
    void release(std::function<void()> free);

    static std::string errorText(int error);

private:
    explicit AvahiSession(StateHandler onState);
    static void clientCallback(AvahiClient* client, AvahiClientState state, void* userdata);
    void settle();
    void closeClient();

    StateHandler onState_;
    AvahiClient* client_ = nullptr;
    int users_ = 0;
    std::vector<std::function<void()>> frees_;
    bool settling_ = false;
};

} // namespace viruro

#pragma once

#include <memory>

#include <avahi-common/watch.h>

class QObject;

namespace viruro {

// Runs Avahi's descriptors and timeouts on the Qt event loop of the thread that makes it.
// Everything made through its interface must be freed before it (free the client first).
class AvahiQtPoll {
public:
    AvahiQtPoll();
    ~AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* api() const { return &api_; }

private:
    AvahiPoll api_{};
    // Parent of the notifiers and timers, so that one freed from inside its own callback
    // (deleted later) never outlives the adapter.
    std::unique_ptr<QObject> owner_;
};

} // namespace viruro

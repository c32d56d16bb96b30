#pragma once

#include <chrono>

namespace viruro {

// How service discovery through the Avahi daemon watches that the daemon answers. The
// defaults are the ones the application runs with; tests scale them down.
struct AvahiDnsSdTiming {
    // A browser fails ("Daemon not answering") once the daemon has owed an answer this long:
    // to a request still pending, or to the cheap one each browser makes for the purpose.
    std::chrono::milliseconds unansweredAfter{10000};
    // How often each browser looks, and asks when nothing else is pending.
    std::chrono::milliseconds checkInterval{1000};
    // How long an IPv6 address waits for the IPv4 one of the same service.
    std::chrono::milliseconds ipv6Grace{1000};
};

} // namespace viruro

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "network/TxtRecord.h"

namespace viruro {

// Follows one service instance name: reports its host, address, port and TXT record once
// resolved, and again whenever they change. Ends when destroyed, at once whatever the daemon
// does.
class DnsSdResolver {
public:
    struct Resolution {
        std::string hostName;               // "stage-box.local"
        std::optional<std::string> address; // numeric text; an IPv4 address when there is one
        std::uint16_t port = 0;
        TxtRecord txt;

        bool operator==(const Resolution&) const = default;
    };

    virtual ~DnsSdResolver() = default;

    // Set by the owner right after making the resolver.
    std::function<void(const Resolution&)> onResolved;
    // For an owner that shows the TXT record before the address is known: the service's host
    // name, port and TXT record, without an address, as soon as they are known (also when the
    // address never resolves), and again whenever they change. Optional.
    std::function<void(const Resolution&)> onTxt;
    // The service could not be resolved; nothing more is reported.
    std::function<void(const std::string& error)> onFailed;
};

} // namespace viruro

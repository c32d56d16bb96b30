#pragma once

#include <functional>
#include <string>

#include "network/TxtRecord.h"

namespace viruro {

// Advertises one service while it exists. When another host already uses the name, the
// service is renamed ("Name #2", …) and registered under the new name. Ends when destroyed,
// at once whatever the daemon does.
class DnsSdPublisher {
public:
    virtual ~DnsSdPublisher() = default;

    // Replaces the TXT record of the advertised service.
    virtual void setTxt(const TxtRecord& txt) = 0;

    // Set by the owner right after making the publisher. The service is advertised under
    // `name` (the one asked for, or its replacement after a collision).
    std::function<void(const std::string& name)> onRegistered;
    // Advertising stopped for good; the owner makes a new publisher to retry.
    std::function<void(const std::string& error)> onFailed;
};

} // namespace viruro

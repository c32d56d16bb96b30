#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "network/DnsSdBrowser.h"
#include "network/DnsSdPublisher.h"
#include "network/TxtRecord.h"

namespace viruro {

// Service discovery: the real one talks to the Avahi daemon, tests use a fake.
class DnsSd {
public:
    virtual ~DnsSd() = default;

    // Browses `type` ("_netaudio-arc._udp") in `domain` ("local").
    virtual std::unique_ptr<DnsSdBrowser> browse(const std::string& type, const std::string& domain) = 0;
    // Advertises `name` of `type` on `port` in the default domain.
    virtual std::unique_ptr<DnsSdPublisher> publish(
        const std::string& name, const std::string& type, std::uint16_t port, const TxtRecord& txt) = 0;
};

} // namespace viruro

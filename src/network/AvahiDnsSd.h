#pragma once

#include "network/DnsSd.h"

namespace viruro {

// Service discovery through the Avahi daemon on the system bus. Each browser and publisher
// has a connection of its own, so one that fails takes nothing else down.
class AvahiDnsSd final : public DnsSd {
public:
    std::unique_ptr<DnsSdBrowser> browse(const std::string& type, const std::string& domain) override;
    std::unique_ptr<DnsSdPublisher> publish(
        const std::string& name, const std::string& type, std::uint16_t port, const TxtRecord& txt) override;
};

} // namespace viruro

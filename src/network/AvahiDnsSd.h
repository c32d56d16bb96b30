#pragma once

#include <memory>

#include "network/AvahiDnsSdTiming.h"
#include "network/DnsSd.h"

namespace viruro {

class AvahiThread;

// Service discovery through the Avahi daemon on the system bus. Avahi's client library runs on
// a thread of its own, started with the first browser or publisher and ended when the last of
// them and this object are gone; each browser and publisher has a connection of its own there,
// so one that fails takes nothing else down.
class AvahiDnsSd final : public DnsSd {
public:
    explicit AvahiDnsSd(AvahiDnsSdTiming timing = {});
    ~AvahiDnsSd() override;

    std::unique_ptr<DnsSdBrowser> browse(const std::string& type, const std::string& domain) override;
    std::unique_ptr<DnsSdPublisher> publish(
        const std::string& name, const std::string& type, std::uint16_t port, const TxtRecord& txt) override;

private:
    const std::shared_ptr<AvahiThread>& thread();

    AvahiDnsSdTiming timing_;
    std::shared_ptr<AvahiThread> thread_;
};

} // namespace viruro

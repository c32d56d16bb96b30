#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "network/AvahiReports.h"
#include "network/DnsSdPublisher.h"

namespace viruro {

class AvahiPublisherCore;
class AvahiThread;

// Advertises one service through the Avahi daemon, on its own connection on the Avahi thread;
// this half lives on the main thread, hands the Avahi thread what the owner asks and the owner
// what the other half (AvahiPublisherCore) reports. Nothing here waits on the daemon.
class AvahiPublisher final : public DnsSdPublisher {
public:
    AvahiPublisher(std::shared_ptr<AvahiThread> thread, std::string name, std::string type, std::uint16_t port,
        TxtRecord txt);
    ~AvahiPublisher() override;

    void setTxt(const TxtRecord& txt) override;

private:
    // The core's reports, on the main thread.
    friend class AvahiPublisherCore;
    void registered(const std::string& name);
    void fail(const std::string& error);

    std::shared_ptr<AvahiThread> thread_;
    AvahiReports reports_;
    std::shared_ptr<AvahiPublisherCore> core_;
};

} // namespace viruro

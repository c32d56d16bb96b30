#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QTimer>

#include "network/AvahiDnsSdTiming.h"
#include "network/AvahiReports.h"
#include "network/AvahiResolverCore.h"
#include "network/DnsSdResolver.h"

namespace viruro {

class AvahiBrowserCore;
class AvahiThread;

// Follows one service name through its browser's connection on the Avahi thread; this half
// lives on the main thread and decides what the owner hears of what the other half
// (AvahiResolverCore) finds. The TXT record goes to onTxt as soon as it is known. Of the two
// addresses, the IPv4 resolution is reported whenever there is one; an IPv6 resolution only
// once the IPv4 one has failed or kept it waiting for the grace the timing gives, so a device
// with both addresses does not flip between them. Each report that differs from the last is
// passed on; both addresses failing is a failure.
class AvahiResolver final : public DnsSdResolver {
public:
    AvahiResolver(std::shared_ptr<AvahiThread> thread, std::shared_ptr<AvahiBrowserCore> browser,
        AvahiDnsSdTiming timing, const std::string& name, const std::string& type, const std::string& domain);
    ~AvahiResolver() override;

private:
    using Lookup = AvahiResolverCore::Lookup;
    struct Address {
        std::optional<Resolution> found;
        bool failed = false;
    };

    // The core's reports, on the main thread.
    friend class AvahiResolverCore;
    void found(Lookup lookup, const Resolution& resolution);
    void failed(Lookup lookup, const std::string& error);

    void update();

    std::shared_ptr<AvahiThread> thread_;
    Address ipv4_;
    Address ipv6_;
    QTimer ipv6Grace_;
    bool ipv6GraceOver_ = false;
    std::optional<Resolution> reported_;
    std::optional<Resolution> txtReported_;
    AvahiReports reports_;
    std::shared_ptr<AvahiResolverCore> core_;
};

} // namespace viruro

#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QTimer>

#include <avahi-client/lookup.h>

#include "network/AvahiReports.h"
#include "network/DnsSdResolver.h"

namespace viruro {

class AvahiSession;

// Follows one service name with two Avahi resolvers, one per IP version, and reports the
// IPv4 resolution whenever there is one. An IPv6 resolution is reported only once the IPv4
// one has failed or kept the reporter waiting for a moment, so a device with both addresses
// does not flip between them. Each report that differs from the last is passed on; both
// resolvers failing is a failure.
class AvahiResolver final : public DnsSdResolver {
public:
    // `session` may be null (browsing failed): the resolver then only reports its failure.
    AvahiResolver(std::shared_ptr<AvahiSession> session, const std::string& name, const std::string& type,
        const std::string& domain);
    ~AvahiResolver() override;

private:
    struct Family {
        AvahiResolver* owner = nullptr;
        AvahiServiceResolver* resolver = nullptr;
        std::optional<Resolution> found;
        bool failed = false;
    };

    static void resolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
        AvahiResolverEvent event, const char* name, const char* type, const char* domain, const char* hostName,
        const AvahiAddress* address, std::uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags flags,
        void* userdata);
    void open(Family& family, AvahiProtocol addressProtocol, const std::string& name, const std::string& type,
        const std::string& domain);
    void update();

    std::shared_ptr<AvahiSession> session_;
    Family ipv4_;
    Family ipv6_;
    // How long an IPv6 resolution waits for the IPv4 one.
    QTimer ipv6Grace_;
    bool ipv6GraceOver_ = false;
    std::optional<Resolution> reported_;
    AvahiReports reports_;
};

} // namespace viruro

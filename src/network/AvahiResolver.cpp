#include "network/AvahiResolver.h"

#include "network/AvahiCallback.h"
#include "network/AvahiSession.h"
#include "network/AvahiText.h"

namespace viruro {

AvahiResolver::AvahiResolver(std::shared_ptr<AvahiSession> session, const std::string& name, const std::string& type,
    const std::string& domain)
    : session_(std::move(session))
{
    ipv6Grace_.setSingleShot(true);
    ipv6Grace_.setInterval(1000);
    QObject::connect(&ipv6Grace_, &QTimer::timeout, [this] {
        ipv6GraceOver_ = true;
        update();
    });
    if (!session_) {
        reports_.fail(onFailed, "Service discovery is not available");
        return;
    }
    open(ipv4_, AVAHI_PROTO_INET, name, type, domain);
    open(ipv6_, AVAHI_PROTO_INET6, name, type, domain);
    if (ipv4_.failed && ipv6_.failed)
        reports_.fail(onFailed, session_->lastError());
}

AvahiResolver::~AvahiResolver()
{
    for (Family* family : {&ipv4_, &ipv6_})
        if (family->resolver != nullptr)
            avahi_service_resolver_free(family->resolver);
}

void AvahiResolver::open(Family& family, AvahiProtocol addressProtocol, const std::string& name,
    const std::string& type, const std::string& domain)
{
    family.owner = this;
    family.resolver = avahi_service_resolver_new(session_->client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.c_str(),
        type.c_str(), domain.c_str(), addressProtocol, AvahiLookupFlags(0), resolveCallback, &family);
    family.failed = family.resolver == nullptr;
}

void AvahiResolver::resolveCallback(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
    const char*, const char*, const char*, const char* hostName, const AvahiAddress* address, std::uint16_t port,
    AvahiStringList* txt, AvahiLookupResultFlags, void* userdata)
{
    guardedAvahiCallback("DNS-SD resolution", [&] {
        auto* family = static_cast<Family*>(userdata);
        AvahiResolver* self = family->owner;
        if (event == AVAHI_RESOLVER_FOUND) {
            Resolution resolution;
            resolution.hostName = hostName != nullptr ? AvahiText::repairedUtf8(hostName) : std::string();
            if (address != nullptr)
                resolution.address = AvahiText::addressText(*address);
            resolution.port = port;
            resolution.txt = AvahiText::txtRecord(txt);
            family->found = std::move(resolution);
            self->update();
            return;
        }
        family->failed = true;
        if (self->ipv4_.failed && self->ipv6_.failed)
            self->reports_.fail(self->onFailed, self->session_->lastError());
        else
            self->update();
    });
}

void AvahiResolver::update()
{
    const bool ipv4Pending = !ipv4_.found && !ipv4_.failed;
    if (ipv4Pending && !ipv6GraceOver_) {
        if (ipv6_.found && !ipv6Grace_.isActive())
            ipv6Grace_.start();
        return;
    }
    const auto& best = ipv4_.found ? ipv4_.found : ipv6_.found;
    if (!best || best == reported_ || reports_.failed())
        return;
    reported_ = best;
    reports_.post([this, resolution = *best] {
        if (onResolved)
            onResolved(resolution);
    });
}

} // namespace viruro

/*
 * Runs three service resolvers for one name on its browser's connection, on the Avahi thread: one
 * for the TXT record only and one for each IP version. Each resolver's userdata is its Pending
 * slot in lookups_, so the callback knows which lookup answered. Every result or failure is posted
 * to the owning AvahiResolver, which decides what to report. Once an address resolver answers, the
 * TXT-only resolver is freed. release() hands the remaining resolvers to the session to free.
 */
#include "network/AvahiResolverCore.h"

#include "network/AvahiCallback.h"
#include "network/AvahiResolver.h"
#include "network/AvahiSession.h"
#include "network/AvahiText.h"

namespace viruro {

AvahiResolverCore::AvahiResolverCore(AvahiReports::Sender reports, AvahiResolver* owner)
    : reports_(std::move(reports)), owner_(owner)
{
}

void AvahiResolverCore::open(std::shared_ptr<AvahiSession> session, const std::string& name, const std::string& type,
    const std::string& domain)
{
    if (closed_)
        return;
    // Without a usable connection, both address lookups report failure, which the owner turns into
    // one failure; it would ignore a TXT failure anyway.
    if (!session || session->client() == nullptr) {
        for (Lookup lookup : {Lookup::ipv4, Lookup::ipv6})
            failed(lookup, "Service discovery is not available");
        return;
    }
    session_ = std::move(session);
    session_->use();
    const Lookup lookups[] = {Lookup::txt, Lookup::ipv4, Lookup::ipv6};
    for (std::size_t i = 0; i < lookups_.size(); ++i) {
        Pending& pending = lookups_[i];
        pending.core = this;
        pending.lookup = lookups[i];
        // For example, the ipv4 slot resolves to AVAHI_PROTO_INET addresses, while the TXT slot
        // also passes AVAHI_LOOKUP_NO_ADDRESS so it asks for none.
        const AvahiProtocol addressProtocol = pending.lookup == Lookup::ipv4 ? AVAHI_PROTO_INET
            : pending.lookup == Lookup::ipv6                                 ? AVAHI_PROTO_INET6
                                                                             : AVAHI_PROTO_UNSPEC;
        const auto flags = pending.lookup == Lookup::txt ? AVAHI_LOOKUP_NO_ADDRESS : AvahiLookupFlags(0);
        pending.resolver = avahi_service_resolver_new(session_->client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            name.c_str(), type.c_str(), domain.c_str(), addressProtocol, flags, resolveCallback, &pending);
        // A resolver that cannot be made reports a failure at once; the remaining lookups are
        // still started.
        if (pending.resolver == nullptr)
            failed(pending.lookup, session_->lastError());
    }
}

void AvahiResolverCore::release()
{
    if (!session_)
        return;
    // The pointers are moved out so the slots hold null afterwards and only the job given to the
    // session frees them.
    std::array<AvahiServiceResolver*, 3> resolvers{};
    for (std::size_t i = 0; i < lookups_.size(); ++i)
        resolvers[i] = std::exchange(lookups_[i].resolver, nullptr);
    session_->release([resolvers] {
        for (AvahiServiceResolver* resolver : resolvers)
            if (resolver != nullptr)
                avahi_service_resolver_free(resolver);
    });
    session_.reset();
}

void AvahiResolverCore::resolveCallback(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
    const char*, const char*, const char*, const char* hostName, const AvahiAddress* address, std::uint16_t port,
    AvahiStringList* txt, AvahiLookupResultFlags, void* userdata)
{
    guardedAvahiCallback("DNS-SD resolution", [&] {
        auto* pending = static_cast<Pending*>(userdata);
        AvahiResolverCore* self = pending->core;
        if (event != AVAHI_RESOLVER_FOUND) {
            // Any event other than FOUND counts as a failure of this lookup, with the connection's
            // last error as its text.
            self->failed(pending->lookup, self->session_->lastError());
            return;
        }
        DnsSdResolver::Resolution resolution;
        resolution.hostName = hostName != nullptr ? AvahiText::repairedUtf8(hostName) : std::string();
        // The TXT-only resolver asked for no address, so its resolution leaves the address empty.
        if (address != nullptr && pending->lookup != Lookup::txt)
            resolution.address = AvahiText::addressText(*address);
        resolution.port = port;
        resolution.txt = AvahiText::txtRecord(txt);
        self->reports_.post([owner = self->owner_, lookup = pending->lookup, resolution = std::move(resolution)] {
            owner->found(lookup, resolution);
        });
        // Once an address is known, its resolver reports the TXT record as well.
        Pending& txtOnly = self->lookups_[0];
        // The slot is set to null as it is freed, so an answer from the second address resolver
        // does not free it again.
        if (pending->lookup != Lookup::txt && txtOnly.resolver != nullptr)
            avahi_service_resolver_free(std::exchange(txtOnly.resolver, nullptr));
    });
}

void AvahiResolverCore::failed(Lookup lookup, const std::string& error)
{
    // Posted even when called from open(), so the owner always hears it from the event loop, never
    // from inside its constructor.
    reports_.post([owner = owner_, lookup, error] { owner->failed(lookup, error); });
}

} // namespace viruro

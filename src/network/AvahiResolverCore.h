#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include <avahi-client/lookup.h>

#include "network/AvahiReports.h"

namespace viruro {

class AvahiResolver;
class AvahiSession;

// The half of a resolver that lives on the Avahi thread: three of Avahi's service resolvers on
// the browser's connection, one for the TXT record alone (which does not wait for an address
// that may never come) and one per IP version for the address. Made on the main thread by its
// AvahiResolver, then used on the Avahi thread only, except where a member says otherwise.
class AvahiResolverCore {
public:
    enum class Lookup { txt, ipv4, ipv6 };

    AvahiResolverCore(AvahiReports::Sender reports, AvahiResolver* owner);
    AvahiResolverCore(const AvahiResolverCore&) = delete;
    AvahiResolverCore& operator=(const AvahiResolverCore&) = delete;

    // `session` is the browser's; null when browsing failed.
    void open(std::shared_ptr<AvahiSession> session, const std::string& name, const std::string& type,
        const std::string& domain);
    // The resolver is gone: frees what it made.
    void release();

    // Main thread: the resolver is going, so jobs still queued for it have nothing to do.
    void close() { closed_ = true; }

private:
    struct Pending {
        AvahiResolverCore* core = nullptr;
        Lookup lookup = Lookup::txt;
        AvahiServiceResolver* resolver = nullptr;
    };

    static void resolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
        AvahiResolverEvent event, const char* name, const char* type, const char* domain, const char* hostName,
        const AvahiAddress* address, std::uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags flags,
        void* userdata);
    void failed(Lookup lookup, const std::string& error);

    const AvahiReports::Sender reports_;
    AvahiResolver* const owner_; // only for reports, which run on the main thread while it lives
    std::atomic<bool> closed_ = false;
    std::shared_ptr<AvahiSession> session_;
    std::array<Pending, 3> lookups_;
};

} // namespace viruro

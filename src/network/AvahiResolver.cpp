#include "network/AvahiResolver.h"

#include "network/AvahiBrowserCore.h"
#include "network/AvahiThread.h"

namespace viruro {

AvahiResolver::AvahiResolver(std::shared_ptr<AvahiThread> thread, std::shared_ptr<AvahiBrowserCore> browser,
    AvahiDnsSdTiming timing, const std::string& name, const std::string& type, const std::string& domain)
    : thread_(std::move(thread)), core_(std::make_shared<AvahiResolverCore>(reports_.sender(), this))
{
    ipv6Grace_.setSingleShot(true);
    ipv6Grace_.setInterval(timing.ipv6Grace);
    QObject::connect(&ipv6Grace_, &QTimer::timeout, [this] {
        ipv6GraceOver_ = true;
        update();
    });
    // The browser's connection is looked up there: the browser's own job, queued before this
    // one, made it.
    thread_->post([core = core_, browser = std::move(browser), name, type, domain] {
        core->open(browser->session(), name, type, domain);
    });
}

AvahiResolver::~AvahiResolver()
{
    core_->close();
    thread_->post([core = std::move(core_)] { core->release(); });
}

void AvahiResolver::found(Lookup lookup, const Resolution& resolution)
{
    if (reports_.failed())
        return;
    switch (lookup) {
    case Lookup::txt:
        if (resolution == txtReported_)
            return;
        txtReported_ = resolution;
        if (onTxt)
            onTxt(resolution);
        return;
    case Lookup::ipv4:
        ipv4_.found = resolution;
        break;
    case Lookup::ipv6:
        ipv6_.found = resolution;
        break;
    }
    update();
}

void AvahiResolver::failed(Lookup lookup, const std::string& error)
{
    if (lookup == Lookup::txt)
        return; // the address lookups carry the TXT record too, and say whether the service is there
    (lookup == Lookup::ipv4 ? ipv4_ : ipv6_).failed = true;
    if (ipv4_.failed && ipv6_.failed)
        reports_.fail(onFailed, error);
    else
        update();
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
    // From the event loop: the grace timer may be what called.
    reports_.post([this, resolution = *best] {
        if (onResolved)
            onResolved(resolution);
    });
}

} // namespace viruro

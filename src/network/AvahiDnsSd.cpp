/*
 * Creates Avahi browsers and publishers that share one AvahiThread. Each handle keeps its own
 * pointer to that thread, so the thread lives on while any handle does.
 */
#include "network/AvahiDnsSd.h"

#include "network/AvahiBrowser.h"
#include "network/AvahiPublisher.h"
#include "network/AvahiThread.h"

namespace viruro {

AvahiDnsSd::AvahiDnsSd(AvahiDnsSdTiming timing) : timing_(timing) {}

AvahiDnsSd::~AvahiDnsSd() = default;

std::unique_ptr<DnsSdBrowser> AvahiDnsSd::browse(const std::string& type, const std::string& domain)
{
    return std::make_unique<AvahiBrowser>(thread(), timing_, type, domain);
}

std::unique_ptr<DnsSdPublisher> AvahiDnsSd::publish(
    const std::string& name, const std::string& type, std::uint16_t port, const TxtRecord& txt)
{
    return std::make_unique<AvahiPublisher>(thread(), name, type, port, txt);
}

// The thread is made only when the first browser or publisher is asked for.
const std::shared_ptr<AvahiThread>& AvahiDnsSd::thread()
{
    if (!thread_)
        thread_ = std::make_shared<AvahiThread>();
    return thread_;
}

} // namespace viruro

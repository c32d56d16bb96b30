#include "network/AvahiDnsSd.h"

#include "network/AvahiBrowser.h"
#include "network/AvahiPublisher.h"

namespace viruro {

std::unique_ptr<DnsSdBrowser> AvahiDnsSd::browse(const std::string& type, const std::string& domain)
{
    return std::make_unique<AvahiBrowser>(type, domain);
}

std::unique_ptr<DnsSdPublisher> AvahiDnsSd::publish(
    const std::string& name, const std::string& type, std::uint16_t port, const TxtRecord& txt)
{
    return std::make_unique<AvahiPublisher>(name, type, port, txt);
}

} // namespace viruro

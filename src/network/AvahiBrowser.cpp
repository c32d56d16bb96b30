#include "network/AvahiBrowser.h"

#include "network/AvahiCallback.h"
#include "network/AvahiResolver.h"
#include "network/AvahiSession.h"
#include "network/AvahiText.h"

namespace viruro {

AvahiBrowser::AvahiBrowser(std::string type, std::string domain)
    : type_(std::move(type)),
      domain_(std::move(domain))
{
    std::string error;
    session_ = AvahiSession::open(
        [this](AvahiClient* client, AvahiClientState state) {
            if (state == AVAHI_CLIENT_FAILURE)
                fail(AvahiSession::errorText(avahi_client_errno(client)));
        },
        error);
    if (!session_) {
        fail(error);
        return;
    }
    browser_ = avahi_service_browser_new(session_->client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.c_str(),
        domain_.c_str(), AvahiLookupFlags(0), browseCallback, this);
    if (browser_ == nullptr) {
        fail(session_->lastError());
        return;
    }
    reports_.post([this] {
        if (onReady)
            onReady();
    });
}

AvahiBrowser::~AvahiBrowser()
{
    if (browser_ != nullptr)
        avahi_service_browser_free(browser_);
}

std::unique_ptr<DnsSdResolver> AvahiBrowser::resolve(const std::string& name)
{
    return std::make_unique<AvahiResolver>(session_, name, type_, domain_);
}

void AvahiBrowser::browseCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
    AvahiBrowserEvent event, const char* name, const char*, const char*, AvahiLookupResultFlags, void* userdata)
{
    guardedAvahiCallback("DNS-SD browsing", [&] {
        auto* self = static_cast<AvahiBrowser*>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW:
            if (name != nullptr)
                self->instanceAdded(AvahiText::repairedUtf8(name), {interface, protocol});
            break;
        case AVAHI_BROWSER_REMOVE:
            if (name != nullptr)
                self->instanceRemoved(AvahiText::repairedUtf8(name), {interface, protocol});
            break;
        case AVAHI_BROWSER_FAILURE:
            self->fail(self->session_->lastError());
            break;
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        }
    });
}

void AvahiBrowser::instanceAdded(const std::string& name, Instance instance)
{
    auto& instances = instances_[name];
    bool first = instances.empty();
    instances.insert(instance);
    if (first)
        queue({Change::Kind::added, name});
}

void AvahiBrowser::instanceRemoved(const std::string& name, Instance instance)
{
    auto it = instances_.find(name);
    if (it == instances_.end())
        return;
    it->second.erase(instance);
    if (!it->second.empty())
        return;
    instances_.erase(it);
    queue({Change::Kind::removed, name});
}

void AvahiBrowser::queue(Change change)
{
    if (reports_.failed())
        return;
    // Changes that come together go to the owner as one batch.
    bool scheduled = !pending_.empty();
    pending_.push_back(std::move(change));
    if (scheduled)
        return;
    reports_.post([this] {
        auto batch = std::move(pending_);
        pending_.clear();
        if (onChanges)
            onChanges(batch);
    });
}

void AvahiBrowser::fail(const std::string& error)
{
    reports_.fail(onFailed, error);
}

} // namespace viruro

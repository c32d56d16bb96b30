/*
 * Runs on the Avahi thread. It opens its own client session, creates a service browser on it and
 * turns the browser's events for each interface and protocol into one added or removed change per
 * name. Changes pile up under a mutex, and reports_ tells the main-thread owner once per batch,
 * which the owner collects with takeChanges. Only the first failure is reported, and after it no
 * changes are queued. release hands the browser and the probe group to the session to free, then
 * drops the session.
 */
#include "network/AvahiBrowserCore.h"

#include "network/AvahiBrowser.h"
#include "network/AvahiCallback.h"
#include "network/AvahiSession.h"
#include "network/AvahiText.h"

namespace viruro {

AvahiBrowserCore::AvahiBrowserCore(AvahiReports::Sender reports, AvahiBrowser* owner)
    : reports_(std::move(reports)), owner_(owner)
{
}

AvahiBrowserCore::~AvahiBrowserCore() = default;

void AvahiBrowserCore::open(const std::string& type, const std::string& domain)
{
    // A core that is already closed opens nothing.
    if (closed_)
        return;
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
    session_->use();
    browser_ = avahi_service_browser_new(session_->client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(),
        domain.c_str(), AvahiLookupFlags(0), browseCallback, this);
    if (browser_ == nullptr) {
        fail(session_->lastError());
        return;
    }
    // Told only once the browser exists, so the owner's onReady never precedes a working browser.
    reports_.post([owner = owner_] { owner->began(); });
}

void AvahiBrowserCore::probe()
{
    // Probing needs a live session that has not failed.
    if (closed_ || failed_ || !session_ || session_->client() == nullptr)
        return;
    // An empty entry group announces nothing; asking whether it is empty is one round trip.
    if (probe_ == nullptr)
        probe_ = avahi_entry_group_new(session_->client(), probeCallback, nullptr);
    else
        avahi_entry_group_is_empty(probe_);
}

// Ignores every state: the probe only needs the daemon to answer.
void AvahiBrowserCore::probeCallback(AvahiEntryGroup*, AvahiEntryGroupState, void*) noexcept {}

void AvahiBrowserCore::release()
{
    if (!session_)
        return;
    session_->stopListening();
    // The pointers are captured by value and the fields are cleared, so nothing here refers to
    // them once the session frees them; a second release returns early.
    session_->release([browser = browser_, probe = probe_] {
        if (browser != nullptr)
            avahi_service_browser_free(browser);
        if (probe != nullptr)
            avahi_entry_group_free(probe);
    });
    browser_ = nullptr;
    probe_ = nullptr;
    session_.reset();
}

std::vector<DnsSdBrowser::Change> AvahiBrowserCore::takeChanges()
{
    const std::lock_guard lock(pendingMutex_);
    // Leaves pending_ empty, so the next queued change posts a new report.
    return std::exchange(pending_, {});
}

void AvahiBrowserCore::browseCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
    AvahiBrowserEvent event, const char* name, const char*, const char*, AvahiLookupResultFlags, void* userdata)
{
    guardedAvahiCallback("DNS-SD browsing", [&] {
        auto* self = static_cast<AvahiBrowserCore*>(userdata);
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
        // These only mark the end of a listing and carry no change.
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        }
    });
}

void AvahiBrowserCore::instanceAdded(const std::string& name, Instance instance)
{
    // One name can be seen on several interface and protocol pairs; only the first pair adds it. A
    // device on IPv4 and IPv6 is added once, stays after its IPv4 removal and goes with its IPv6
    // removal.
    auto& instances = instances_[name];
    bool first = instances.empty();
    instances.insert(instance);
    if (first)
        queue({DnsSdBrowser::Change::Kind::added, name});
}

void AvahiBrowserCore::instanceRemoved(const std::string& name, Instance instance)
{
    auto it = instances_.find(name);
    // A removal of a name never added is ignored.
    if (it == instances_.end())
        return;
    it->second.erase(instance);
    if (!it->second.empty())
        return;
    instances_.erase(it);
    queue({DnsSdBrowser::Change::Kind::removed, name});
}

void AvahiBrowserCore::queue(DnsSdBrowser::Change change)
{
    if (failed_)
        return;
    // Changes that come while the owner has not taken the last ones go with them, as one batch.
    bool scheduled = false;
    {
        const std::lock_guard lock(pendingMutex_);
        scheduled = !pending_.empty();
        pending_.push_back(std::move(change));
    }
    // Posts only when the batch was empty, since a report for a non-empty one is already on its
    // way.
    if (!scheduled)
        reports_.post([owner = owner_] { owner->changed(); });
}

void AvahiBrowserCore::fail(const std::string& error)
{
    // The exchange makes only the first failure reach the owner.
    if (std::exchange(failed_, true))
        return;
    reports_.post([owner = owner_, error] { owner->fail(error); });
}

} // namespace viruro

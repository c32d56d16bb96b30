#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>

#include "network/AvahiReports.h"
#include "network/DnsSdBrowser.h"

namespace viruro {

class AvahiBrowser;
class AvahiSession;

// The half of a browser that lives on the Avahi thread: its connection, Avahi's service browser
// and every instance it has seen. Made on the main thread by its AvahiBrowser, then used on the
// Avahi thread only, except where a member says otherwise.
class AvahiBrowserCore {
public:
    AvahiBrowserCore(AvahiReports::Sender reports, AvahiBrowser* owner);
    ~AvahiBrowserCore();
    AvahiBrowserCore(const AvahiBrowserCore&) = delete;
    AvahiBrowserCore& operator=(const AvahiBrowserCore&) = delete;

    void open(const std::string& type, const std::string& domain);
    // Asks the daemon something cheap, so that a daemon that stopped answering shows.
    void probe();
    // The browser is gone: frees what it made.
    void release();
    // The connection its resolvers use; null before open() and when it failed.
    const std::shared_ptr<AvahiSession>& session() const { return session_; }

    // Main thread: the browser is going, so jobs still queued for it have nothing to do.
    void close() { closed_ = true; }
    // Main thread: the changes not yet taken, in the order they happened.
    std::vector<DnsSdBrowser::Change> takeChanges();

private:
    using Instance = std::pair<AvahiIfIndex, AvahiProtocol>;

    // The probe's group never holds a service, so there is nothing to hear of its states; the
    // library calls this first inside avahi_entry_group_new, before the group is stored.
    static void probeCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) noexcept;
    static void browseCallback(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
        AvahiBrowserEvent event, const char* name, const char* type, const char* domain, AvahiLookupResultFlags flags,
        void* userdata);
    void instanceAdded(const std::string& name, Instance instance);
    void instanceRemoved(const std::string& name, Instance instance);
    void queue(DnsSdBrowser::Change change);
    void fail(const std::string& error);

    const AvahiReports::Sender reports_;
    AvahiBrowser* const owner_; // only for reports, which run on the main thread while it lives
    std::atomic<bool> closed_ = false;
    bool failed_ = false;
    std::shared_ptr<AvahiSession> session_;
    AvahiServiceBrowser* browser_ = nullptr;
    AvahiEntryGroup* probe_ = nullptr;
    // Every interface and IP version each service name is seen on.
    std::map<std::string, std::set<Instance>> instances_;
    std::mutex pendingMutex_;
    std::vector<DnsSdBrowser::Change> pending_; // guarded by pendingMutex_
};

} // namespace viruro

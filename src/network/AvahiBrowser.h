#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <avahi-client/lookup.h>

#include "network/AvahiReports.h"
#include "network/DnsSdBrowser.h"

namespace viruro {

class AvahiSession;

// Browses one service type through the Avahi daemon, on its own connection. A daemon that
// cannot be reached is reported as a failure from the event loop.
class AvahiBrowser final : public DnsSdBrowser {
public:
    AvahiBrowser(std::string type, std::string domain);
    ~AvahiBrowser() override;

    std::unique_ptr<DnsSdResolver> resolve(const std::string& name) override;

private:
    using Instance = std::pair<AvahiIfIndex, AvahiProtocol>;

    static void browseCallback(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
        AvahiBrowserEvent event, const char* name, const char* type, const char* domain, AvahiLookupResultFlags flags,
        void* userdata);
    void instanceAdded(const std::string& name, Instance instance);
    void instanceRemoved(const std::string& name, Instance instance);
    void queue(Change change);
    void fail(const std::string& error);

    std::string type_;
    std::string domain_;
    std::shared_ptr<AvahiSession> session_;
    AvahiServiceBrowser* browser_ = nullptr;
    // Every interface and IP version each service name is seen on.
    std::map<std::string, std::set<Instance>> instances_;
    std::vector<Change> pending_;
    AvahiReports reports_;
};

} // namespace viruro

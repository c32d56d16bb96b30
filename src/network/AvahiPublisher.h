#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <avahi-client/publish.h>

#include "network/AvahiReports.h"
#include "network/DnsSdPublisher.h"

namespace viruro {

class AvahiSession;

// Advertises one service through an Avahi entry group on its own connection. A name another
// host uses is replaced by Avahi's alternative ("Name #2") and registered again.
class AvahiPublisher final : public DnsSdPublisher {
public:
    AvahiPublisher(std::string name, std::string type, std::uint16_t port, TxtRecord txt);
    ~AvahiPublisher() override;

    void setTxt(const TxtRecord& txt) override;

private:
    static void groupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata);
    void clientState(AvahiClient* client, AvahiClientState state);
    void addService(AvahiClient* client);
    void rename();
    void registered();
    void fail(const std::string& error);

    std::string name_;
    std::string type_;
    std::uint16_t port_;
    TxtRecord txt_;
    std::shared_ptr<AvahiSession> session_;
    AvahiEntryGroup* group_ = nullptr;
    AvahiReports reports_;
};

} // namespace viruro

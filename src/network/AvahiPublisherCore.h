#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <avahi-client/publish.h>

#include "network/AvahiReports.h"
#include "network/TxtRecord.h"

namespace viruro {

class AvahiPublisher;
class AvahiSession;

// The half of a publisher that lives on the Avahi thread: its connection and the entry group
// that advertises the service. A name another host uses is replaced by Avahi's alternative
// ("Name #2") and registered again. Made on the main thread by its AvahiPublisher, then used on
// the Avahi thread only, except where a member says otherwise.
class AvahiPublisherCore {
public:
    AvahiPublisherCore(AvahiReports::Sender reports, AvahiPublisher* owner, std::string name, std::string type,
        std::uint16_t port, TxtRecord txt);
    AvahiPublisherCore(const AvahiPublisherCore&) = delete;
    AvahiPublisherCore& operator=(const AvahiPublisherCore&) = delete;

    void open();
    void setTxt(const TxtRecord& txt);
    // The publisher is gone: the service goes with what was made for it.
    void release();

    // Main thread: the publisher is going, so jobs still queued for it have nothing to do.
    void close() { closed_ = true; }

private:
    static void groupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata);
    void clientState(AvahiClient* client, AvahiClientState state);
    void addService(AvahiClient* client);
    void rename();
    void registered();
    void fail(const std::string& error);

    const AvahiReports::Sender reports_;
    AvahiPublisher* const owner_; // only for reports, which run on the main thread while it lives
    std::atomic<bool> closed_ = false;
    bool failed_ = false;
    std::string name_;
    std::string type_;
    std::uint16_t port_;
    TxtRecord txt_;
    std::shared_ptr<AvahiSession> session_;
    AvahiEntryGroup* group_ = nullptr;
};

} // namespace viruro

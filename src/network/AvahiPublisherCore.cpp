/*
 * Advertises one service on the Avahi thread. open() makes a connection, and each time its client
 * runs, addService creates the entry group once, then adds and commits the service with the
 * current txt_. A name collision, whether found while adding or reported later through
 * groupCallback, replaces name_ with Avahi's alternative and adds the service again. Failures
 * reach the owner at most once, through fail(). release() hands the session a job that frees the
 * group, then drops the connection.
 */
#include "network/AvahiPublisherCore.h"

#include <new>

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include "network/AvahiCallback.h"
#include "network/AvahiPublisher.h"
#include "network/AvahiSession.h"
#include "network/AvahiText.h"

namespace viruro {

namespace {

// Owns a TXT list for one call into Avahi.
struct StringList {
    // The list is freed when this goes out of scope, including when an Avahi call or the loop
    // throws.
    explicit StringList(const TxtRecord& txt) : list(AvahiText::stringList(txt)) {}
    ~StringList() { avahi_string_list_free(list); }
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;
    AvahiStringList* list;
};

} // namespace

AvahiPublisherCore::AvahiPublisherCore(AvahiReports::Sender reports, AvahiPublisher* owner, std::string name,
    std::string type, std::uint16_t port, TxtRecord txt)
    : reports_(std::move(reports)),
      owner_(owner),
      name_(std::move(name)),
      type_(std::move(type)),
      port_(port),
      txt_(std::move(txt))
{
}

void AvahiPublisherCore::open()
{
    if (closed_)
        return;
    std::string error;
    // The client reports its first state from inside open(), which adds the service.
    session_ = AvahiSession::open([this](AvahiClient* client, AvahiClientState state) { clientState(client, state); },
        error);
    // Without a session there is no client to advertise on, so the publisher fails.
    if (!session_) {
        fail(error);
        return;
    }
    session_->use();
}

void AvahiPublisherCore::setTxt(const TxtRecord& txt)
{
    if (closed_)
        return;
    txt_ = txt;
    // Before the group exists, after a failure, or while the group is empty (not yet added, or
    // reset by a collision or host-name change), only txt_ changes; addService reads it when it
    // adds the service.
    if (group_ == nullptr || failed_ || avahi_entry_group_is_empty(group_))
        return; // the record goes out with the service when it is added
    StringList list(txt_);
    int result = avahi_entry_group_update_service_txt_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
        AvahiPublishFlags(0), name_.c_str(), type_.c_str(), nullptr, list.list);
    // A failed update is only logged: the service keeps its old record and the publisher does not
    // fail.
    if (result < 0)
        qCWarning(networkLog) << "The TXT record of" << name_.c_str()
                              << "could not be updated:" << AvahiSession::errorText(result).c_str();
}

void AvahiPublisherCore::release()
{
    if (!session_)
        return;
    session_->stopListening();
    // The group is captured by value for the job given to the session; both members are cleared so
    // this core keeps no handle to either.
    session_->release([group = group_] {
        if (group != nullptr)
            avahi_entry_group_free(group);
    });
    group_ = nullptr;
    session_.reset();
}

void AvahiPublisherCore::clientState(AvahiClient* client, AvahiClientState state)
{
    switch (state) {
    // Runs again after a host-name change; addService then puts the service back, and does nothing
    // while the group still holds it.
    case AVAHI_CLIENT_S_RUNNING:
        addService(client);
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The host name is being (re)established: the service goes out again once it runs.
        if (group_ != nullptr)
            avahi_entry_group_reset(group_);
        break;
    case AVAHI_CLIENT_FAILURE:
        fail(AvahiSession::errorText(avahi_client_errno(client)));
        break;
    case AVAHI_CLIENT_CONNECTING:
        break;
    }
}

void AvahiPublisherCore::addService(AvahiClient* client)
{
    // After a failure nothing is advertised again, even when the client returns to running.
    if (failed_)
        return;
    if (group_ == nullptr) {
        // Made once and kept across resets; its states arrive in groupCallback with this core as
        // userdata.
        group_ = avahi_entry_group_new(client, groupCallback, this);
        if (group_ == nullptr) {
            fail(AvahiSession::errorText(avahi_client_errno(client)));
            return;
        }
    }
    // A group that still holds the service is already advertising or registering it, so adding
    // again is skipped.
    if (!avahi_entry_group_is_empty(group_))
        return;
    // Retries until the add succeeds or fails for another reason; a name that collides twice ends
    // as Avahi's second alternative.
    for (;;) {
        StringList list(txt_);
        int result = avahi_entry_group_add_service_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            AvahiPublishFlags(0), name_.c_str(), type_.c_str(), nullptr, nullptr, port_, list.list);
        if (result == AVAHI_ERR_COLLISION) {
            // Another service of this host has the name.
            rename();
            // Reset empties the group so the renamed service is added to a clean group.
            avahi_entry_group_reset(group_);
            continue;
        }
        // Only a successful add is committed; an error from either step fails the publisher.
        if (result >= 0)
            result = avahi_entry_group_commit(group_);
        if (result < 0)
            fail(AvahiSession::errorText(result));
        return;
    }
}

void AvahiPublisherCore::groupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata)
{
    // Exceptions, such as bad_alloc from rename, are logged here and never unwind into Avahi's C
    // code.
    guardedAvahiCallback("DNS-SD advertising", [&] {
        auto* self = static_cast<AvahiPublisherCore*>(userdata);
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self->registered();
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // Another host has the name: take the next one and advertise again.
            self->rename();
            avahi_entry_group_reset(group);
            // The group is empty after the reset, so addService adds the service again under the
            // new name.
            self->addService(avahi_entry_group_get_client(group));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            self->fail(AvahiSession::errorText(avahi_client_errno(avahi_entry_group_get_client(group))));
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
        }
    });
}

void AvahiPublisherCore::rename()
{
    // Avahi returns a newly allocated string, copied into name_ and then freed; null means
    // allocation failed.
    char* alternative = avahi_alternative_service_name(name_.c_str());
    if (alternative == nullptr)
        throw std::bad_alloc();
    name_ = alternative;
    avahi_free(alternative);
}

void AvahiPublisherCore::registered()
{
    // The name is copied now, so the owner hears the name that was registered even if a later
    // collision renames it.
    reports_.post([owner = owner_, name = name_] { owner->registered(name); });
}

void AvahiPublisherCore::fail(const std::string& error)
{
    // Only the first failure is posted; failed_ also stops later adds and TXT updates.
    if (std::exchange(failed_, true))
        return;
    reports_.post([owner = owner_, error] { owner->fail(error); });
}

} // namespace viruro

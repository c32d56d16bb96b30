/*
 * Stands in for service discovery in tests by handing out Browser, Resolver and Publisher handles.
 * Each handle adds itself to its owner's list when built and removes itself when destroyed, so the
 * lists hold only handles the code under test still keeps. A test finds a handle through those
 * lists and calls its methods, which call the matching callback at once if one is set. A Browser
 * filters each batch against its own set of advertised names.
 */
#include "fakes/FakeDnsSd.h"

#include <algorithm>

namespace viruro::test {

FakeDnsSd::FakeDnsSd() = default;
FakeDnsSd::~FakeDnsSd() = default;

std::unique_ptr<DnsSdBrowser> FakeDnsSd::browse(const std::string& type, const std::string& domain)
{
    ++browsersMade_;
    // Counted at creation, so unlike browsers_ this total never drops when handles are destroyed.
    return std::make_unique<Browser>(*this, type, domain);
}

std::unique_ptr<DnsSdPublisher> FakeDnsSd::publish(
    const std::string& name, const std::string& type, std::uint16_t port, const TxtRecord& txt)
{
    return std::make_unique<Publisher>(*this, name, type, port, txt);
}

std::vector<FakeDnsSd::Resolver*> FakeDnsSd::resolvers(const std::string& name) const
{
    // A linear filter; several resolvers for one name can be held at once.
    std::vector<Resolver*> found;
    for (Resolver* resolver : resolvers_)
        if (resolver->name == name)
            found.push_back(resolver);
    return found;
}

template <class Handle> void FakeDnsSd::forget(std::vector<Handle*>& handles, Handle* handle)
{
    // Erase-remove by pointer; a handle that is not listed leaves the list unchanged.
    handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
}

FakeDnsSd::Browser::Browser(FakeDnsSd& owner, std::string type, std::string domain)
    : type(std::move(type)),
      domain(std::move(domain)),
      owner_(owner)
{
    // Each handle must not outlive its FakeDnsSd, since its destructor reaches back through
    // owner_.
    owner_.browsers_.push_back(this);
}

FakeDnsSd::Browser::~Browser()
{
    forget(owner_.browsers_, this);
}

std::unique_ptr<DnsSdResolver> FakeDnsSd::Browser::resolve(const std::string& name)
{
    ++owner_.resolversMade_;
    return std::make_unique<Resolver>(owner_, name);
}

void FakeDnsSd::Browser::ready()
{
    if (onReady)
        onReady();
}

void FakeDnsSd::Browser::changes(const std::vector<Change>& batch)
{
    std::vector<Change> reported;
    for (const Change& change : batch) {
        // insert's second is true only for a new name, and erase returns 1 only for a present one.
        // So a batch that adds "A" twice reports one add.
        const bool isChange = change.kind == Change::Kind::added ? advertised_.insert(change.name).second
                                                                 : advertised_.erase(change.name) > 0;
        if (isChange)
            reported.push_back(change);
    }
    if (!reported.empty() && onChanges)
        onChanges(reported);
}

void FakeDnsSd::Browser::fail(const std::string& error)
{
    if (onFailed)
        onFailed(error);
}

FakeDnsSd::Resolver::Resolver(FakeDnsSd& owner, std::string name)
    : name(std::move(name)),
      owner_(owner)
{
    owner_.resolvers_.push_back(this);
}

FakeDnsSd::Resolver::~Resolver()
{
    forget(owner_.resolvers_, this);
}

void FakeDnsSd::Resolver::resolve(const Resolution& resolution)
{
    if (onResolved)
        onResolved(resolution);
}

void FakeDnsSd::Resolver::resolve(const std::string& address, const TxtRecord& txt)
{
    // The host is the service name plus ".local" and the port is fixed at 4440, so "Amp" resolves
    // as host "Amp.local".
    resolve(Resolution{name + ".local", address, 4440, txt});
}

void FakeDnsSd::Resolver::resolveTxt(const TxtRecord& txt)
{
    // A null address marks a result that carries the TXT record alone.
    if (onTxt)
        onTxt(Resolution{name + ".local", std::nullopt, 4440, txt});
}

void FakeDnsSd::Resolver::fail(const std::string& error)
{
    if (onFailed)
        onFailed(error);
}

FakeDnsSd::Publisher::Publisher(FakeDnsSd& owner, std::string name, std::string type, std::uint16_t port, TxtRecord txt)
    : name(std::move(name)),
      type(std::move(type)),
      port(port),
      txt(std::move(txt)),
      owner_(owner)
{
    owner_.publishers_.push_back(this);
}

FakeDnsSd::Publisher::~Publisher()
{
    forget(owner_.publishers_, this);
}

void FakeDnsSd::Publisher::registered(const std::string& registeredName)
{
    // An empty registeredName means the requested name was kept.
    if (onRegistered)
        onRegistered(registeredName.empty() ? name : registeredName);
}

void FakeDnsSd::Publisher::fail(const std::string& error)
{
    if (onFailed)
        onFailed(error);
}

} // namespace viruro::test

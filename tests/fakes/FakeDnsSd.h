#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "network/DnsSd.h"

namespace viruro::test {

// Service discovery that the test drives: it keeps every browser, resolver and publisher
// the code under test holds, and reports to them when the test says so, at once.
class FakeDnsSd final : public DnsSd {
public:
    class Browser;
    class Resolver;
    class Publisher;

    FakeDnsSd();
    ~FakeDnsSd() override;

    std::unique_ptr<DnsSdBrowser> browse(const std::string& type, const std::string& domain) override;
    std::unique_ptr<DnsSdPublisher> publish(
        const std::string& name, const std::string& type, std::uint16_t port, const TxtRecord& txt) override;

    // The handles still held, oldest first.
    const std::vector<Browser*>& browsers() const { return browsers_; }
    // The newest browser still held, or null.
    Browser* browser() const { return browsers_.empty() ? nullptr : browsers_.back(); }
    std::vector<Resolver*> resolvers(const std::string& name) const;
    const std::vector<Resolver*>& resolvers() const { return resolvers_; }
    const std::vector<Publisher*>& publishers() const { return publishers_; }
    Publisher* publisher() const { return publishers_.empty() ? nullptr : publishers_.back(); }

    // How many were ever made.
    int browsersMade() const { return browsersMade_; }
    int resolversMade() const { return resolversMade_; }

private:
    template <class Handle> static void forget(std::vector<Handle*>& handles, Handle* handle);

    std::vector<Browser*> browsers_;
    std::vector<Resolver*> resolvers_;
    std::vector<Publisher*> publishers_;
    int browsersMade_ = 0;
    int resolversMade_ = 0;
};

class FakeDnsSd::Browser final : public DnsSdBrowser {
public:
    Browser(FakeDnsSd& owner, std::string type, std::string domain);
    ~Browser() override;

    std::unique_ptr<DnsSdResolver> resolve(const std::string& name) override;

    // The daemon answered.
    void ready();
    // Reports one batch of changes as the daemon's browser would: a name that is already
    // advertised is not added again (another interface's instance is no change), one that
    // is not advertised is not removed, and a batch left empty is not reported.
    void changes(const std::vector<Change>& batch);
    void add(const std::string& name) { changes({{Change::Kind::added, name}}); }
    void remove(const std::string& name) { changes({{Change::Kind::removed, name}}); }
    void fail(const std::string& error = "Daemon not running");

    const std::string type;
    const std::string domain;

private:
    FakeDnsSd& owner_;
    std::set<std::string> advertised_;
};

class FakeDnsSd::Resolver final : public DnsSdResolver {
public:
    Resolver(FakeDnsSd& owner, std::string name);
    ~Resolver() override;

    void resolve(const Resolution& resolution);
    // A resolution of `address` with a host name made from the service name.
    void resolve(const std::string& address, const TxtRecord& txt = {});
    // The TXT record alone, before (or without) an address.
    void resolveTxt(const TxtRecord& txt);
    void fail(const std::string& error = "Timeout reached");

    const std::string name;

private:
    FakeDnsSd& owner_;
};

class FakeDnsSd::Publisher final : public DnsSdPublisher {
public:
    Publisher(FakeDnsSd& owner, std::string name, std::string type, std::uint16_t port, TxtRecord txt);
    ~Publisher() override;

    void setTxt(const TxtRecord& txt) override { this->txt = txt; }

    // Reports the service advertised, under `registeredName` when another one was taken.
    void registered(const std::string& registeredName = {});
    void fail(const std::string& error = "Local name collision");

    const std::string name;
    const std::string type;
    const std::uint16_t port;
    TxtRecord txt;

private:
    FakeDnsSd& owner_;
};

} // namespace viruro::test

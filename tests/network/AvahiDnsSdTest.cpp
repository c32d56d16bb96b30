#include <gtest/gtest.h>

#include <map>
#include <optional>

#include <QTimer>

#include "AvahiDaemon.h"
#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "ServiceGuard.h"
#include "network/AvahiDnsSd.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;
using Change = DnsSdBrowser::Change;
// The tests of one run share one daemon and run at the same time: each has a service type
// of its own, so none sees another's services.
constexpr auto type = "_viruro-test._tcp";

// What one browser reported, and a resolver kept open for each name it added. A resolver
// that gives up (the daemon's own resolution has a time limit, which a loaded machine can
// reach) is opened again while its name is listed, as the program does.
struct Watcher {
    explicit Watcher(DnsSd& dnsSd, const char* browsed = type)
        : browser(dnsSd.browse(browsed, "local"))
    {
        browser->onChanges = [this](const std::vector<Change>& batch) {
            for (const auto& change : batch) {
                changes.push_back(change);
                if (change.kind == Change::Kind::added)
                    resolve(change.name);
                else
                    resolvers.erase(change.name);
            }
        };
        browser->onFailed = [this](const std::string& error) { failure = error; };
    }

    void resolve(const std::string& name)
    {
        auto& resolver = resolvers[name];
        resolver = browser->resolve(name);
        resolver->onResolved = [this, name](const DnsSdResolver::Resolution& resolution) {
            resolutions[name] = resolution;
            addresses.push_back(resolution.address.value_or(""));
        };
        resolver->onFailed = [this, name](const std::string& error) {
            lastResolverFailure = error;
            // Not from inside the resolver's own call.
            QTimer::singleShot(0, &context, [this, name] {
                if (resolvers.contains(name))
                    resolve(name);
            });
        };
    }

    std::unique_ptr<DnsSdBrowser> browser;
    std::map<std::string, std::unique_ptr<DnsSdResolver>> resolvers;
    std::vector<Change> changes;
    std::map<std::string, DnsSdResolver::Resolution> resolutions;
    std::vector<std::string> addresses;
    std::optional<std::string> lastResolverFailure;
    std::optional<std::string> failure;
    QObject context;
};

// Death-test children start afresh, so the bus address they read is the one set here.
class AvahiWithoutDaemon : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(AvahiWithoutDaemon, EveryHandleReportsItsFailureFromTheEventLoop)
{
    auto run = [] {
        test::EnvironmentScope noBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/viruro-no-bus");
        AvahiDnsSd dnsSd;
        Watcher watcher(dnsSd);
        auto resolver = watcher.browser->resolve("Anything");
        bool resolverFailed = false;
        resolver->onFailed = [&](const std::string&) { resolverFailed = true; };
        auto publisher = dnsSd.publish("Station", type, 47123, {});
        std::optional<std::string> publishFailure;
        publisher->onFailed = [&](const std::string& error) { publishFailure = error; };
        // Nothing is reported inside the calls that made the handles.
        if (watcher.failure || resolverFailed || publishFailure)
            std::exit(2);
        if (!test::waitUntil([&] { return watcher.failure && resolverFailed && publishFailure; }, test::patience))
            std::exit(3);
        std::exit(watcher.failure->empty() || publishFailure->empty() ? 4 : 0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

class AvahiDnsSdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VIRURO_REQUIRE_SERVICE(test::avahiDaemonAnswers(), "no Avahi daemon answers on the system bus");
    }

    AvahiDnsSd dnsSd;
};

TEST_F(AvahiDnsSdTest, APublishedServiceIsBrowsedAndResolvedWithItsAddressPortAndTxt)
{
    constexpr auto resolvedType = "_viruro-resolve._tcp";
    Watcher watcher(dnsSd, resolvedType);
    auto publisher = dnsSd.publish("Stage Left", resolvedType, 47123, {{"version", "1"}, {"name", "Stage \xFF Left"}, {"flag", ""}});
    std::optional<std::string> registered;
    publisher->onRegistered = [&](const std::string& name) { registered = name; };
    std::optional<std::string> publishFailure;
    publisher->onFailed = [&](const std::string& error) { publishFailure = error; };

    // The registration and the resolution reach the program over connections of their own to
    // the daemon, so either may be reported first.
    const bool answered = test::waitUntil(
        [&] {
            return (watcher.resolutions.contains("Stage Left") && registered) || publishFailure || watcher.failure;
        },
        test::patience);
    ASSERT_TRUE(answered && watcher.resolutions.contains("Stage Left") && registered)
        << "registered: " << registered.value_or("no") << ", publishing failed: " << publishFailure.value_or("no")
        << ", names browsed: " << watcher.changes.size() << ", browsing failed: " << watcher.failure.value_or("no")
        << ", last resolution failure: " << watcher.lastResolverFailure.value_or("none");
    EXPECT_EQ(registered, "Stage Left");
    EXPECT_EQ(watcher.changes, (std::vector<Change>{{Change::Kind::added, "Stage Left"}}))
        << "one name however many interfaces and IP versions carry it";
    const auto& resolution = watcher.resolutions.at("Stage Left");
    EXPECT_EQ(resolution.address, "127.0.0.1") << "the IPv4 address is preferred";
    EXPECT_EQ(resolution.port, 47123);
    EXPECT_FALSE(resolution.hostName.empty());
    EXPECT_EQ(resolution.txt, (TxtRecord{{"version", "1"}, {"name", "Stage \uFFFD Left"}, {"flag", ""}}))
        << "a broken UTF-8 sequence arrives repaired";

    // A changed TXT record is reported again by the resolver that stays open.
    publisher->setTxt({{"version", "2"}});
    ASSERT_TRUE(test::waitUntil(
        [&] { return watcher.resolutions.at("Stage Left").txt == TxtRecord{{"version", "2"}}; }, test::patience));
    EXPECT_EQ(watcher.changes.size(), 1u);
    EXPECT_EQ(watcher.addresses, std::vector<std::string>(watcher.addresses.size(), "127.0.0.1"))
        << "the loopback IPv6 address the daemon also has is never reported";

    publisher.reset();
    ASSERT_TRUE(test::waitUntil([&] { return watcher.changes.size() == 2; }, test::patience));
    EXPECT_EQ(watcher.changes.back(), (Change{Change::Kind::removed, "Stage Left"}));
    EXPECT_FALSE(watcher.failure);
}

TEST_F(AvahiDnsSdTest, ASecondServiceOfTheSameNameIsRenamed)
{
    constexpr auto renamedType = "_viruro-rename._tcp";
    auto first = dnsSd.publish("Front of House", renamedType, 47124, {});
    std::optional<std::string> firstName;
    first->onRegistered = [&](const std::string& name) { firstName = name; };
    ASSERT_TRUE(test::waitUntil([&] { return firstName.has_value(); }, 20s));

    auto second = dnsSd.publish("Front of House", renamedType, 47125, {});
    std::optional<std::string> secondName;
    std::optional<std::string> failure;
    second->onRegistered = [&](const std::string& name) { secondName = name; };
    second->onFailed = [&](const std::string& error) { failure = error; };
    ASSERT_TRUE(test::waitUntil([&] { return secondName || failure; }, 20s));
    EXPECT_EQ(firstName, "Front of House");
    EXPECT_EQ(secondName, "Front of House #2");
    EXPECT_FALSE(failure);
}

} // namespace
} // namespace viruro

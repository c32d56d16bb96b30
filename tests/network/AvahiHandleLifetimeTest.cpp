#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include <QCoreApplication>

#include "EventLoopWait.h"
#include "ServiceGuard.h"
#include "network/AvahiDnsSd.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;
using Change = DnsSdBrowser::Change;

// Starts no other program: the thread sanitizer loses track of a process that has, and this
// test is the one it runs on the Avahi thread.
//
// Browsers, resolvers and publishers made and dropped at once, again and again, while the Avahi
// thread is still making the ones before them: a handle that is gone hears nothing, and the
// ones kept work on.
TEST(AvahiHandles, DroppedWhileTheirJobsAreOnTheirWayTheyHearNothingAndTheOthersWorkOn)
{
    constexpr auto type = "_viruro-churn._tcp";
    // A name of this run's own: a run just before may have left its service in the daemon's cache.
    const std::string name = "Churn " + std::to_string(QCoreApplication::applicationPid());
    AvahiDnsSd dnsSd;
    std::optional<std::string> failure;
    const auto failed = [&](const std::string& error) { failure = error; };

    auto publisher = dnsSd.publish(name, type, 47130, {{"round", "0"}});
    publisher->onFailed = failed;
    auto browser = dnsSd.browse(type, "local");
    browser->onFailed = failed;
    std::unique_ptr<DnsSdResolver> resolver;
    std::optional<DnsSdResolver::Resolution> resolved;
    std::optional<TxtRecord> txt;
    browser->onChanges = [&](const std::vector<Change>& batch) {
        for (const Change& change : batch) {
            if (change.name != name || change.kind != Change::Kind::added)
                continue;
            resolver = browser->resolve(change.name);
            resolver->onResolved = [&](const DnsSdResolver::Resolution& resolution) { resolved = resolution; };
            resolver->onTxt = [&](const DnsSdResolver::Resolution& resolution) { txt = resolution.txt; };
            resolver->onFailed = failed;
        }
    };
    const bool answered = test::waitUntil([&] { return resolved.has_value() || failure.has_value(); }, test::patience);
    VIRURO_REQUIRE_SERVICE(answered && !failure,
        "no Avahi daemon answers on the system bus: " + failure.value_or("no answer"));
    EXPECT_EQ(resolved->txt, (TxtRecord{{"round", "0"}}));
    EXPECT_EQ(txt, (TxtRecord{{"round", "0"}})) << "the TXT record alone comes first, or with the address";

    int heardByDropped = 0;
    int lastDroppedRound = 0;
    for (int round = 1; round <= 30; ++round) {
        // A handle may hear what the Avahi thread got to while it was still here (a busy machine
        // can hold this thread that long before the events below run): only a report that
        // reaches it once it is gone is a fault.
        const auto heard = [&heardByDropped, &lastDroppedRound, round](auto&&...) {
            if (round <= lastDroppedRound)
                ++heardByDropped;
        };
        auto dropped = dnsSd.browse(type, "local");
        dropped->onChanges = heard;
        dropped->onReady = heard;
        dropped->onFailed = heard;
        auto droppedResolver = dropped->resolve(name);
        droppedResolver->onResolved = heard;
        droppedResolver->onTxt = heard;
        droppedResolver->onFailed = heard;
        auto droppedPublisher = dnsSd.publish(name + " " + std::to_string(round), type, 47131, {});
        droppedPublisher->onRegistered = heard;
        droppedPublisher->onFailed = heard;
        droppedPublisher->setTxt({{"round", std::to_string(round)}});
        publisher->setTxt({{"round", std::to_string(round)}});
        // Now and then the Avahi thread gets to some of them before they go.
        if (round % 3 == 0)
            QCoreApplication::processEvents();
        lastDroppedRound = round; // its handles go as the pass ends
    }
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return resolved->txt == TxtRecord{{"round", "30"}};
        },
        test::patience))
        << "the kept resolver follows the kept publisher's TXT record";
    EXPECT_EQ(heardByDropped, 0);
    EXPECT_FALSE(failure) << *failure;
}

} // namespace
} // namespace viruro

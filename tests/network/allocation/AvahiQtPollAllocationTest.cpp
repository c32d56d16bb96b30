#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "AllocationHooks.h"
#include "EventLoopWait.h"
#include "network/AvahiQtPoll.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;

void markCalled(void* called)
{
    *static_cast<bool*>(called) = true;
}

// Avahi's C code calls the adapter: an allocation that fails there must come back as a null
// handle, with nothing leaked, rather than as an exception through C frames.
TEST(AvahiQtPollAllocationTest, AFailedAllocationMakesANullHandleAndThePollWorksOn)
{
    AvahiQtPoll poll;
    const AvahiPoll* api = poll.api();
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const auto onWatch = [](AvahiWatch*, int, AvahiWatchEvent, void* called) { markCalled(called); };
    const auto onTimeout = [](AvahiTimeout*, void* called) { markCalled(called); };

    // The handle itself, then its notifier or timer.
    for (int failing : {1, 2}) {
        AvahiWatch* watch = nullptr;
        test::failAllocation(failing);
        EXPECT_NO_THROW(watch = api->watch_new(api, pipe[0], AVAHI_WATCH_IN, onWatch, nullptr)) << failing;
        EXPECT_EQ(watch, nullptr) << failing;
        AvahiTimeout* timeout = nullptr;
        test::failAllocation(failing);
        EXPECT_NO_THROW(timeout = api->timeout_new(api, nullptr, onTimeout, nullptr)) << failing;
        EXPECT_EQ(timeout, nullptr) << failing;
    }
    test::failAllocation(0);

    bool readable = false;
    AvahiWatch* watch = api->watch_new(api, pipe[0], AVAHI_WATCH_IN, onWatch, &readable);
    ASSERT_NE(watch, nullptr);
    bool due = false;
    struct timeval now {};
    gettimeofday(&now, nullptr);
    AvahiTimeout* timeout = api->timeout_new(api, &now, onTimeout, &due);
    ASSERT_NE(timeout, nullptr);
    ASSERT_EQ(::write(pipe[1], "x", 1), 1);
    EXPECT_TRUE(test::waitUntil([&] { return readable && due; }, 10s));
    api->watch_free(watch);
    api->timeout_free(timeout);
    ::close(pipe[0]);
    ::close(pipe[1]);
}

} // namespace
} // namespace viruro

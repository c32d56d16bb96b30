#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "platform/MainThread.h"

// Jobs posted from other threads run on the main thread, each thread's in the order it
// posted them, with what the posting thread put in them.

using namespace viruro;
using namespace std::chrono_literals;

TEST(MainThreadTest, JobsFromOtherThreadsRunOnTheMainThreadInTheOrderPosted)
{
    constexpr int threads = 4;
    constexpr int jobs = 200;
    std::vector<std::vector<int>> ran(threads); // touched on the main thread only
    int offMainThread = 0;
    int wrongPayload = 0;
    {
        std::vector<std::jthread> posters;
        posters.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t)
            posters.emplace_back([&, t] {
                for (int k = 0; k < jobs; ++k) {
                    std::vector<int> payload(16, k); // written here, read where the job runs
                    MainThread::post([&, t, k, payload = std::move(payload)] {
                        if (QThread::currentThread() != QCoreApplication::instance()->thread())
                            ++offMainThread;
                        if (payload.size() != 16 || payload.back() != k)
                            ++wrongPayload;
                        ran[t].push_back(k);
                    });
                }
            });
    }
    MainThread::post({}); // nothing to run: ignored
    bool last = false;
    MainThread::post([&last] { last = true; });
    ASSERT_TRUE(test::waitUntil([&] { return last; }, viruro::test::patience));

    EXPECT_EQ(offMainThread, 0);
    EXPECT_EQ(wrongPayload, 0);
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(ran[t].size(), static_cast<std::size_t>(jobs)) << "thread " << t << ": ran before the last job";
        for (int k = 0; k < jobs; ++k)
            EXPECT_EQ(ran[t][k], k) << "thread " << t;
    }
}

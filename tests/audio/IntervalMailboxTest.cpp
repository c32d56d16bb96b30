/*
 * Checks that an IntervalMailbox made with room for eight hands intervals posted on another thread
 * to its callback on the main thread's event loop, in posting order. It also checks that the
 * overflow and the lost audio are reported in the Viruro.Audio log.
 */
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "LogCapture.h"
#include "audio/IntervalMailbox.h"

using namespace std::chrono_literals;

namespace viruro {
namespace {

TEST(IntervalMailboxTest, CarriesIntervalsFromTheCaptureThreadInOrderAndCountsWhatDidNotFit)
{
    test::LogCapture log("Viruro.Audio");
    std::vector<std::int64_t> received;
    // With room for 8, the twelve posts are expected to keep 1 through 8 and drop 9 to 12, which
    // is the count of 4 the log must show exactly once.
    IntervalMailbox mailbox([&](const MeasurementInterval& interval) { received.push_back(interval.sampleCount); }, 8);

    // The main thread is busy while twelve intervals and two losses arrive.
    std::thread capture([&] {
        for (std::int64_t i = 1; i <= 12; ++i) {
            MeasurementInterval interval;
            interval.sampleCount = i;
            mailbox.post(interval);
        }
        // The two losses add up to 0.25 + 0.5 = 0.750 s, which the test expects in a single log
        // line rather than two.
        mailbox.postLostAudio(0.25);
        mailbox.postLostAudio(0.5);
    });
    capture.join();
    EXPECT_TRUE(received.empty()) << "delivered on the main thread only";
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }, test::patience));
    test::runEventLoop(50ms);

    EXPECT_EQ(received, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(log.count("Dropped 4 measurement intervals while the main thread was busy"), 1);
    EXPECT_EQ(log.count("Audio input fell behind: 0.750 s of audio were lost"), 1);
}

} // namespace
} // namespace viruro

#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "AllocationHooks.h"
#include "audio/IntervalMailbox.h"
#include "measurement/MeasurementPipeline.h"
#include "sessions/SessionRecorder.h"

using namespace viruro;

// What the capture thread runs for every buffer while a session records: the tap picks the
// channel, the pipeline measures it through a microphone correction, the interval goes into
// the mailbox and the block to the recorder, now and then after a gap the back end reports.
TEST(SteadyStateAllocation, TheCapturePathAllocatesNothingOnTheCaptureThread)
{
    QTemporaryDir dir;
    auto pipeline = std::make_shared<MeasurementPipeline>(AppClock::shared());
    pipeline->configure(FrequencyWeighting::a, TimeWeighting::fast, 94,
        MicrophoneCorrection("mic", {{20, -6}, {1000, 0}, {20000, 3}}));
    IntervalMailbox mailbox([](const MeasurementInterval&) {});
    auto recorder = std::make_shared<SessionRecorder>(dir.filePath("session"), Date(), true);
    pipeline->setRecorder(recorder);
    auto tap = MeasurementPipeline::makeTapProvider(
        pipeline, 1, [&mailbox](const MeasurementInterval& interval) { mailbox.post(interval); });

    constexpr std::int64_t frames = 4800;
    std::vector<float> stereo(2 * frames);
    for (std::int64_t i = 0; i < frames; ++i)
        stereo[std::size_t(2 * i + 1)] = float(0.3 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));

    std::int64_t allocations = -1;
    std::thread capture([&] {
        // The first buffers fill the analyzer and may size scratch buffers.
        for (int i = 0; i < 5; ++i)
            tap(CapturedBuffer{stereo.data(), frames, 2});
        const auto before = test::allocationCount();
        for (int i = 0; i < 30; ++i)
            tap(CapturedBuffer{stereo.data(), i % 2 == 0 ? frames : frames / 2, 2, i % 5 == 0 ? 480 : 0});
        allocations = test::allocationCount() - before;
    });
    capture.join();
    EXPECT_EQ(allocations, 0);

    pipeline->setRecorder(nullptr);
    EXPECT_FALSE(recorder->finish().measurementsFailed);
}

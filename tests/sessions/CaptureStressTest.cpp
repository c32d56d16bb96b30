#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestDates.h"
#include "measurement/MeasurementPipeline.h"
#include "measurement/RecordingFormat.h"
#include "sessions/RecordingFrames.h"
#include "sessions/SessionRecorder.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;

// The capture thread measures and records without a pause while the main thread changes
// the measurement settings and starts and ends recorded sessions, as during a show. Under
// ThreadSanitizer any access between them that the pipeline does not guard shows up.
TEST(CaptureStressTest, TheTapRunsWhileTheMainThreadReconfiguresAndSwapsRecorders)
{
    QTemporaryDir dir;
    auto pipeline = std::make_shared<MeasurementPipeline>(AppClock::shared());
    std::atomic<int> intervals{0};
    std::atomic<bool> allFinite{true};
    auto tap = MeasurementPipeline::makeTapProvider(pipeline, 1, [&](const MeasurementInterval& interval) {
        ++intervals;
        allFinite = allFinite && std::isfinite(interval.level) && std::isfinite(interval.energy);
    });

    // Half-interval stereo buffers, the measured channel a tone; now and then the back end
    // reports frames it lost.
    constexpr std::int64_t frames = 2400;
    std::vector<float> stereo(2 * frames);
    for (std::int64_t i = 0; i < frames; ++i)
        stereo[std::size_t(2 * i + 1)] = float(0.3 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));
    std::atomic<bool> stopping{false};
    std::atomic<int> buffers{0};
    std::thread capture([&] {
        for (int i = 0; !stopping; ++i) {
            tap(CapturedBuffer{stereo.data(), frames, 2, i % 7 == 3 ? 240 : 0});
            ++buffers;
        }
    });
    const auto letCaptureRun = [&](int count) {
        const int target = buffers + count;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (buffers < target && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };

    const MicrophoneCorrection corrections[] = {
        MicrophoneCorrection("rising", {{20, -6}, {1000, 0}, {20000, 4}}),
        MicrophoneCorrection("falling", {{20, 3}, {1000, 0}, {20000, -5}}, 0.9),
    };
    // Kept until the capture thread has ended: the last reference is dropped here.
    std::vector<std::shared_ptr<SessionRecorder>> recorders;
    for (int round = 0; round < 6; ++round) {
        const auto correction = round % 3 == 2 ? std::nullopt : std::optional(corrections[round % 2]);
        pipeline->configure(round % 2 == 0 ? FrequencyWeighting::a : FrequencyWeighting::c,
            round % 2 == 0 ? TimeWeighting::fast : TimeWeighting::slow, 90 + round, correction);
        auto recorder = std::make_shared<SessionRecorder>(dir.filePath(QString::number(round)), test::at(0), true);
        pipeline->setRecorder(recorder);
        letCaptureRun(4);
        pipeline->configure(FrequencyWeighting::z, TimeWeighting::fast, 94, correction);
        letCaptureRun(4);
        pipeline->setRecorder(nullptr);
        EXPECT_FALSE(recorder->finish().measurementsFailed) << "round " << round;
        recorders.push_back(std::move(recorder));
    }
    stopping = true;
    capture.join();

    EXPECT_GT(intervals, 6);
    EXPECT_TRUE(allFinite);
    // Every session's frames are whole and in the order of their audio.
    for (const auto& recorder : recorders) {
        const QString path = QDir(recorder->folder()).filePath(QString::fromUtf8(RecordingFormat::framesFileName.data()));
        EXPECT_EQ((QFileInfo(path).size() - qint64(RecordingFormat::headerSize)) % qint64(RecordingFormat::frameSize), 0);
        RecordingFrames recorded(path);
        EXPECT_GT(recorded.count(), 0u) << recorder->folder().toStdString();
        for (std::size_t i = 1; i < recorded.count(); ++i)
            EXPECT_GT(recorded.audioTime(i), recorded.audioTime(i - 1));
    }
}

} // namespace
} // namespace viruro

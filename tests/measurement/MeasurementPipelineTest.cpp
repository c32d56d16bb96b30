/*
 * Tests MeasurementPipeline, which takes captured blocks, closes MeasurementIntervals of about a
 * tenth of a second only at the end of a block, and attaches a spectrum once its analyzer holds a
 * full window. configure sets the weighting, offset and correction, prepare starts a capture at a
 * sample rate, and each result is compared with a standalone SPLProcessor given the same settings.
 * RecordingSpy records what the pipeline hands to an attached recorder, and SlowSink shows on
 * which thread the pipeline lets its last reference to a recorder go. The tap provider feeds one
 * channel of interleaved captured buffers into a shared pipeline.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/Clock.h"
#include "measurement/MeasurementPipeline.h"
#include "measurement/filters/MicrophoneCorrection.h"
#include "measurement/SPLProcessor.h"

using viruro::AppClock;
using viruro::CapturedBuffer;
using viruro::Date;
using viruro::FrequencyWeighting;
using viruro::MeasurementInterval;
using viruro::MeasurementPipeline;
using viruro::MicrophoneCorrection;
using viruro::Seconds;
using viruro::TimeWeighting;

namespace {

// A recorder that keeps what it was handed.
class RecordingSpy final : public viruro::RecordingSink {
public:
    // One append as the recorder saw it. gapBefore holds the gap seconds reported since the
    // previous append.
    struct Call {
        std::vector<float> samples;
        double sampleRate;
        std::optional<MeasurementInterval> interval;
        Date at;
        double gapBefore = 0;
    };
    void append(std::span<const float> samples, double sampleRate, const std::optional<MeasurementInterval>& interval,
        Date at) override
    {
        // std::exchange gives this call the gap accumulated so far and resets it to zero, so each
        // gap is credited to the following block only.
        calls.push_back({{samples.begin(), samples.end()}, sampleRate, interval, at, std::exchange(gap, 0)});
    }
    // Gaps add up until the next append collects them.
    void appendGap(double seconds) override { gap += seconds; }
    std::vector<Call> calls;
    double gap = 0;
};

// With the default amplitude of 0.5, the mean square is 0.125, the value the tap test expects per
// sample.
std::vector<float> tone(std::size_t count, double frequency = 1000, double rate = 48000, double amplitude = 0.5)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return samples;
}

// The name is a parameter so that two curves can have equal points but different names, which the
// pipeline treats as different corrections.
MicrophoneCorrection risingCorrection(std::string name = "rising.txt")
{
    return MicrophoneCorrection(std::move(name), {{20, -3}, {1000, 0}, {4000, 2}, {20000, 6}});
}

// The sample counts of the intervals that blocks of `blockSize` close at `rate`.
std::vector<std::int64_t> intervalSizes(double rate, std::size_t blockSize, int blocks)
{
    // Each call builds its own pipeline, so the cases share no state.
    MeasurementPipeline pipeline{AppClock::shared()};
    pipeline.prepare(rate);
    const std::vector<float> block = tone(blockSize, 1000, rate);
    std::vector<std::int64_t> sizes;
    for (int i = 0; i < blocks; ++i)
        if (auto interval = pipeline.process(block))
            sizes.push_back(interval->sampleCount);
    return sizes;
}

TEST(MeasurementPipelineTest, CutsIntervalsOfATenthOfASecondAtTheEndOfABlock)
{
    struct Case {
        double rate;
        std::size_t blockSize;
        int blocks;
        std::vector<std::int64_t> expected;
    };
    // Blocks of 4096 samples leave the first block short of 4800, and the second block closes all
    // 8192 samples at once. A size of 0 never closes an interval. A tenth of 11025 is 1102.5, yet
    // each 1102-sample block closes one.
    const Case cases[] = {
        {48000, 4800, 3, {4800, 4800, 4800}},
        {48000, 4096, 4, {8192, 8192}}, // a block is never split
        {48000, 0, 3, {}},
        {44100, 4410, 2, {4410, 4410}},
        {96000, 9600, 1, {9600}},
        {11025, 1102, 2, {1102, 1102}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(intervalSizes(c.rate, c.blockSize, c.blocks), c.expected) << c.rate << " Hz, " << c.blockSize;
}

TEST(MeasurementPipelineTest, IntervalsCarryASpectrumOnceTheAnalyzerHoldsAWindow)
{
    // prepare is never called here, so the pipeline measures at its initial rate, and each
    // 4800-sample block closes an interval.
    MeasurementPipeline pipeline{AppClock::shared()};
    const std::vector<float> block = tone(4800);
    std::vector<bool> hasSpectrum;
    for (int i = 0; i < 5; ++i)
        hasSpectrum.push_back(pipeline.process(block)->spectrum.has_value());
    // 16384 samples make the analyzer's window at 48 kHz: the fourth interval is the first.
    EXPECT_EQ(hasSpectrum, (std::vector<bool>{false, false, false, true, true}));

    pipeline.prepare(48000);
    EXPECT_FALSE(pipeline.process(block)->spectrum.has_value()) << "a new capture starts empty";
}

TEST(MeasurementPipelineTest, MeasuresWithTheConfiguredSettingsAcrossARebuild)
{
    MeasurementPipeline pipeline{AppClock::shared()};
    // The settings are given before prepare and must survive the rebuild that prepare performs.
    pipeline.configure(FrequencyWeighting::c, TimeWeighting::slow, 12.5, risingCorrection());
    pipeline.prepare(44100);
    const std::vector<float> block = tone(4410, 3000, 44100);

    viruro::SPLProcessor reference(44100, FrequencyWeighting::c, TimeWeighting::slow, 12.5, risingCorrection());
    for (int i = 0; i < 3; ++i) {
        const auto interval = pipeline.process(block);
        reference.process(block);
        auto expected = reference.takeInterval();
        ASSERT_TRUE(interval);
        // The reference processor computes no spectrum, so the pipeline's spectrum is copied in
        // and every other field must match.
        expected.spectrum = interval->spectrum;
        EXPECT_EQ(*interval, expected);
    }
}

TEST(MeasurementPipelineTest, OnlyADifferentCorrectionReplacesTheOpenInterval)
{
    MeasurementPipeline pipeline{AppClock::shared()};
    pipeline.configure(FrequencyWeighting::a, TimeWeighting::fast, 0, risingCorrection());
    const std::vector<float> half = tone(2400);

    // An equal correction (a separate value) keeps the open interval; the weighting changes.
    pipeline.process(half);
    // The correction is equal in name and points, so the half-interval is kept and 2400 + 2400
    // samples close a 4800-sample interval.
    pipeline.configure(FrequencyWeighting::z, TimeWeighting::fast, 3, risingCorrection());
    const auto kept = pipeline.process(half);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->sampleCount, 4800);

    // A different one discards it and measures with the requested weighting from the start.
    pipeline.process(half);
    // A different name counts as a new correction. The pending 2400 samples are dropped, so the
    // next half-block alone closes nothing.
    pipeline.configure(FrequencyWeighting::c, TimeWeighting::fast, 3, risingCorrection("other.txt"));
    EXPECT_FALSE(pipeline.process(half)) << "the open interval was discarded";
    const auto fresh = pipeline.process(half);
    ASSERT_TRUE(fresh);

    viruro::SPLProcessor reference(48000, FrequencyWeighting::c, TimeWeighting::fast, 3, risingCorrection("other.txt"));
    reference.process(half);
    reference.process(half);
    auto expected = reference.takeInterval();
    expected.spectrum = fresh->spectrum;
    EXPECT_EQ(*fresh, expected);
}

TEST(MeasurementPipelineTest, HandsEveryBlockToAnAttachedRecorder)
{
    viruro::ManualClock clock;
    MeasurementPipeline pipeline(clock);
    const std::vector<float> first = tone(2400);
    const std::vector<float> second = tone(2400, 500);

    // This block arrives before any recorder is attached and is never recorded, though its samples
    // count toward the interval that the next block closes.
    pipeline.process(first);
    auto recorder = std::make_shared<RecordingSpy>();
    pipeline.setRecorder(recorder);
    // The ManualClock stays fixed until advance, so the first append is stamped exactly with
    // start.
    const Date start = clock.now();
    const auto closing = pipeline.process(second);
    clock.advance(Seconds(0.05));
    // An empty block still reaches the recorder, stamped with the advanced clock.
    pipeline.process({});
    pipeline.process(first);
    // After detaching, the last block is not recorded, which leaves three calls.
    pipeline.setRecorder(nullptr);
    pipeline.process(second);

    ASSERT_EQ(recorder->calls.size(), 3u);
    EXPECT_EQ(recorder->calls[0].samples, second);
    EXPECT_EQ(recorder->calls[0].sampleRate, 48000);
    EXPECT_EQ(recorder->calls[0].interval, closing) << "the block comes with the interval it completed";
    EXPECT_EQ(recorder->calls[0].at, start);
    EXPECT_TRUE(recorder->calls[1].samples.empty());
    EXPECT_FALSE(recorder->calls[1].interval);
    EXPECT_EQ(recorder->calls[1].at, start + Seconds(0.05));
    EXPECT_EQ(recorder->calls[2].samples, first);
    EXPECT_FALSE(recorder->calls[2].interval);
}

// A recorder that takes its time over an append and tells which thread let it go.
class SlowSink final : public viruro::RecordingSink {
public:
    // SlowSink writes through references to the test's flag and thread id, so the test can still
    // read what it stored after the sink is destroyed.
    explicit SlowSink(std::atomic<bool>& entered, std::thread::id& destroyedOn)
        : entered_(entered), destroyedOn_(destroyedOn) {}
    ~SlowSink() override { destroyedOn_ = std::this_thread::get_id(); }
    void append(std::span<const float>, double, const std::optional<MeasurementInterval>&, Date) override
    {
        entered_ = true;
        // The 50 ms sleep keeps the capture thread inside append while the main thread detaches
        // the recorder.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    void appendGap(double) override {}

private:
    std::atomic<bool>& entered_;
    std::thread::id& destroyedOn_;
};

TEST(MeasurementPipelineTest, DetachingWaitsForTheCaptureThreadSoTheRecorderGoesOnTheCallersThread)
{
    MeasurementPipeline pipeline{AppClock::shared()};
    std::atomic<bool> entered = false;
    std::thread::id destroyedOn;
    pipeline.setRecorder(std::make_shared<SlowSink>(entered, destroyedOn)); // the only reference

    const std::vector<float> block = tone(480);
    std::thread capture([&] { pipeline.process(block); });
    // The loop spins until the capture thread is inside append, so that setRecorder(nullptr)
    // overlaps the append.
    while (!entered)
        std::this_thread::yield();
    pipeline.setRecorder(nullptr);
    // Detaching must wait for append to return and then drop the last reference here, so the
    // destructor records this thread.
    EXPECT_EQ(destroyedOn, std::this_thread::get_id()) << "never freed on the capture thread";
    capture.join();
}

TEST(MeasurementPipelineTest, TheTapMeasuresTheSelectedChannelAndDropsBuffersWithoutIt)
{
    // The pipeline is shared because makeTapProvider takes it as a shared pointer.
    auto pipeline = std::make_shared<MeasurementPipeline>(AppClock::shared());
    auto recorder = std::make_shared<RecordingSpy>();
    pipeline->setRecorder(recorder);
    std::vector<MeasurementInterval> delivered;
    auto tap = MeasurementPipeline::makeTapProvider(
        pipeline, 1, [&](const MeasurementInterval& interval) { delivered.push_back(interval); });

    const std::vector<float> mono = tone(4800);
    // A one-channel buffer has no channel 1, which is zero-based and therefore the second channel.
    tap(CapturedBuffer{mono.data(), 4800, 1});
    EXPECT_TRUE(recorder->calls.empty()) << "a buffer without channel 1 is neither measured nor recorded";
    // Null storage with two channels passes on as an empty block. It is recorded, but closes no
    // interval.
    tap(CapturedBuffer{nullptr, 0, 2});
    ASSERT_EQ(recorder->calls.size(), 1u) << "absent storage is an empty block";
    EXPECT_TRUE(recorder->calls[0].samples.empty());

    // Channel 1 is the loud one.
    std::vector<float> stereo(2 * 4800);
    for (std::size_t i = 0; i < 4800; ++i) {
        stereo[2 * i] = 0.01f * mono[i];
        stereo[2 * i + 1] = mono[i];
    }
    // The fourth field reports 2400 lost frames, which at 48000 Hz is the 0.05 s gap checked
    // below.
    tap(CapturedBuffer{stereo.data(), 4800, 2, 2400});
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(recorder->calls.back().samples, mono);
    EXPECT_EQ(recorder->calls.back().gapBefore, 0.05) << "frames the back end lost reach the recorder as a gap";
    // The full-amplitude channel is a 0.5 sine, so its raw energy is about 4800 · 0.125 = 600.
    EXPECT_NEAR(delivered[0].rawEnergy, 4800 * 0.125, 1.0);
}

} // namespace

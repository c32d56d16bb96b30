/*
 * Drives SPLProcessor with float blocks through process and reads the accumulated results with
 * takeInterval, which also starts the next interval. An interval sums the squared weighted,
 * calibrated samples into energy and keeps their largest square as peakPower. It also sums the raw
 * squares into rawEnergy, carries the time-weighted level in dB and flags raw samples near full
 * scale. The tests check that the calibration gain is applied when results are read, that both
 * time averages run side by side, and how weighting changes reset filter state. They also check
 * that block splitting, the correction filter's delay and non-finite input do not distort the
 * sums.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/SPLMath.h"
#include "measurement/SPLProcessor.h"

using namespace viruro;

namespace {

constexpr double kRate = 48000;

std::vector<float> constant(float value, std::size_t count)
{
    return std::vector<float>(count, value);
}

// The phase is computed from the sample index at the fixed 48 kHz rate, so every call starts at
// phase zero.
std::vector<float> sine(double amplitude, double frequency, std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / kRate));
    return samples;
}

// The seeded generator gives every run, and each copy made from the same seed, identical samples.
std::vector<float> noise(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(count);
    for (float& sample : samples)
        sample = uniform(random);
    return samples;
}

MicrophoneCorrection flatCorrection()
{
    return MicrophoneCorrection("flat", {{20, 0}, {1000, 0}, {20000, 0}});
}

// Gains of −4 dB at 20 Hz and +3 dB at 20 kHz make sure the correction filter changes the signal,
// unlike the flat one.
MicrophoneCorrection tiltedCorrection()
{
    return MicrophoneCorrection("tilt", {{20, -4}, {1000, 0}, {20000, 3}});
}

// Z weighting leaves the spectrum unweighted; the offset is the calibration in dB.
SPLProcessor zProcessor(double offset = 0, std::optional<MicrophoneCorrection> correction = std::nullopt)
{
    return SPLProcessor(kRate, FrequencyWeighting::z, TimeWeighting::fast, offset, std::move(correction));
}

// Equal up to summation order, and to the float rounding of the correction filter, which
// depends on how the input was cut into blocks.
void expectSameInterval(const MeasurementInterval& a, const MeasurementInterval& b)
{
    EXPECT_EQ(a.sampleCount, b.sampleCount);
    EXPECT_NEAR(a.energy, b.energy, 1e-6 * std::abs(b.energy));
    EXPECT_NEAR(a.peakPower, b.peakPower, 1e-5 * std::abs(b.peakPower));
    EXPECT_NEAR(a.maxLevel, b.maxLevel, 1e-5);
    EXPECT_NEAR(a.level, b.level, 1e-5);
    EXPECT_NEAR(a.rawEnergy, b.rawEnergy, 1e-9 * std::abs(b.rawEnergy));
    EXPECT_EQ(a.clipped, b.clipped);
}

} // namespace

TEST(SPLProcessor, ClipFlagLooksAtTheRawSample)
{
    struct Case {
        const char* name;
        std::vector<float> block;
        bool clipped;
    };
    // Each half period is 24 samples, so the square wave runs at 1 kHz and reaches ±1.0.
    std::vector<float> square(4800);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 24) % 2 == 0 ? 1.0f : -1.0f;
    std::vector<float> oneNegative = constant(0.1f, 100);
    // A single raw sample of magnitude 0.999 is enough to set the flag, while the 0.998 sine above
    // must not set it.
    oneNegative[50] = -0.999f;
    for (const Case& c : std::vector<Case>{
             {"full-scale square", square, true},
             {"sine peaking at 0.998", sine(0.998, 1000, 4800), false},
             {"one sample of exactly -0.999", oneNegative, true},
         }) {
        // The weighting and correction cannot hide a clip, nor invent one.
        auto processor = SPLProcessor(kRate, FrequencyWeighting::a, TimeWeighting::fast, 0, tiltedCorrection());
        // The A weighting and tilted correction could raise or lower the peak of the filtered
        // signal, so the flag must come from the raw sample.
        processor.process(c.block);
        EXPECT_EQ(processor.takeInterval().clipped, c.clipped) << c.name;
    }
}

TEST(SPLProcessor, ConstantInputWithoutWeighting)
{
    auto processor = zProcessor();
    // Before any sample the level reads the −200 dB floor.
    EXPECT_EQ(processor.currentLevel(), -200);
    processor.process(constant(0.5f, 4800));
    auto interval = processor.takeInterval();
    EXPECT_EQ(interval.sampleCount, 4800);
    EXPECT_EQ(interval.sampleRate, kRate);
    // Energy is the sum of squares, 0.5² × 4800 = 1200, and peakPower is the largest square, 0.25.
    EXPECT_EQ(interval.energy, 1200);
    EXPECT_EQ(interval.peakPower, 0.25);
    EXPECT_EQ(interval.rawEnergy, 1200);
    EXPECT_FALSE(interval.clipped);
    EXPECT_FALSE(interval.spectrum);
    // Fast has risen towards 0.25 by 1 − (1 − α)^4800 and is highest at the end.
    const double fast = 0.25 * (1 - std::pow(1 - SPLMath::timeWeightingCoefficient(0.125, kRate), 4800));
    // The Fast time constant is 0.125 s, so after 4800 samples the average has not yet reached
    // 0.25.
    EXPECT_NEAR(interval.level, SPLMath::decibels(fast), 1e-9);
    // A constant input makes the exponential average rise steadily, so its maximum is its last
    // value.
    EXPECT_EQ(interval.maxLevel, interval.level);
}

TEST(SPLProcessor, CalibrationGainAppliesWhenReadAndToTheWholeInterval)
{
    auto reference = zProcessor();
    auto calibrated = zProcessor(94);
    auto changedLate = zProcessor(10);
    EXPECT_EQ(calibrated.currentLevel(), -200); // no sample yet, whatever the calibration
    for (auto* processor : {&reference, &calibrated, &changedLate})
        processor->process(sine(0.3, 500, 4800));
    // The calibration changes after the samples are in, yet it must still cover them.
    changedLate.setCalibrationOffset(94);
    // An offset of 94 dB is a power gain of 10^(94/10) = 10^9.4.
    EXPECT_EQ(changedLate.calibrationGain(), std::pow(10.0, 9.4));

    auto plain = reference.takeInterval();
    for (auto* processor : {&calibrated, &changedLate}) {
        auto interval = processor->takeInterval();
        // The gain scales energy and peak power when they are read, so the whole interval carries
        // the latest offset. rawEnergy stays uncalibrated.
        EXPECT_DOUBLE_EQ(interval.energy, plain.energy * std::pow(10.0, 9.4));
        EXPECT_DOUBLE_EQ(interval.peakPower, plain.peakPower * std::pow(10.0, 9.4));
        EXPECT_NEAR(interval.level, plain.level + 94, 1e-9);
        EXPECT_NEAR(interval.maxLevel, plain.maxLevel + 94, 1e-9);
        EXPECT_EQ(interval.rawEnergy, plain.rawEnergy);
    }
}

TEST(SPLProcessor, BothAveragesRunWhicheverIsSelected)
{
    auto processor = zProcessor();
    processor.process(constant(0.5f, 4800));
    const double fastLevel = processor.currentLevel();
    processor.setResponse(TimeWeighting::slow);
    // Slow has a one-second time constant, so after 4800 samples it lies well below Fast.
    const double slow = 0.25 * (1 - std::pow(1 - SPLMath::timeWeightingCoefficient(1.0, kRate), 4800));
    EXPECT_NEAR(processor.currentLevel(), SPLMath::decibels(slow), 1e-9);
    EXPECT_LT(processor.currentLevel(), fastLevel - 5);

    // After three loud seconds and half a second of silence, Slow holds far more than Fast.
    processor.process(constant(0.5f, 3 * 48000));
    // Over 24 000 silent samples Fast decays by e^−4, about −17.4 dB, and Slow by e^−0.5, about
    // −2.2 dB, so the gap grows past 10 dB.
    processor.process(constant(0, 24000));
    auto interval = processor.takeInterval();
    // An interval's level is the current time-weighted level when it is taken, not its maximum.
    EXPECT_EQ(interval.level, processor.currentLevel());
    processor.setResponse(TimeWeighting::fast);
    EXPECT_LT(processor.currentLevel(), interval.level - 10);
}

TEST(SPLProcessor, OnlyANewWeightingRestartsTheFilter)
{
    // After a loud block, the A filter's state rings on into silence; a restarted filter has none.
    auto kept = SPLProcessor(kRate, FrequencyWeighting::a, TimeWeighting::fast, 0);
    // The copy holds the same filter state, so the two processors differ only in the weighting
    // calls below.
    auto restarted = kept;
    kept.process(sine(0.5, 60, 4800));
    restarted.process(sine(0.5, 60, 4800));
    kept.takeInterval();
    restarted.takeInterval();
    // Setting the weighting already in use keeps the filter state.
    kept.setWeighting(FrequencyWeighting::a);
    restarted.setWeighting(FrequencyWeighting::c);
    // A change to C and back to A resets the filter, even though the weighting ends where it
    // started.
    restarted.setWeighting(FrequencyWeighting::a);
    EXPECT_EQ(restarted.weighting(), FrequencyWeighting::a);
    kept.process(constant(0, 100));
    restarted.process(constant(0, 100));
    EXPECT_GT(kept.takeInterval().energy, 0);
    // Silence through a fresh filter gives exactly zero energy, while the kept state still rings
    // from the 60 Hz block.
    EXPECT_EQ(restarted.takeInterval().energy, 0);
}

TEST(SPLProcessor, SplittingABlockGivesTheSameInterval)
{
    for (auto correction : {std::optional<MicrophoneCorrection>(), std::optional(tiltedCorrection())}) {
        auto whole = SPLProcessor(kRate, FrequencyWeighting::a, TimeWeighting::slow, 20, correction);
        // Copying before any input gives both processors identical state, so any difference comes
        // only from the split into blocks.
        auto halves = whole;
        auto signal = noise(4800, 3);
        whole.process(signal);
        halves.process(std::span(signal).first(2400));
        halves.process(std::span(signal).last(2400));
        expectSameInterval(halves.takeInterval(), whole.takeInterval());
    }
}

TEST(SPLProcessor, CorrectionDelaysTheWeightedSignalButNotTheRawOne)
{
    auto processor = zProcessor(0, flatCorrection());
    // The impulse block ends just before the correction filter's output shows the impulse.
    std::vector<float> impulse(511, 0.0f);
    impulse[0] = 1;
    processor.process(impulse);
    auto before = processor.takeInterval();
    EXPECT_TRUE(before.clipped);
    EXPECT_EQ(before.rawEnergy, 1);
    // The raw path sees the impulse at once, but the weighted path shows nothing yet, which is why
    // its peak power stays near zero.
    EXPECT_LT(before.peakPower, 1e-10);

    // One more sample brings the delayed impulse out of the filter.
    processor.process(constant(0, 1));
    auto after = processor.takeInterval();
    EXPECT_FALSE(after.clipped);
    EXPECT_EQ(after.rawEnergy, 0);
    // The test expects the impulse to emerge scaled by the Blackman window's value at index 511 of
    // 1023, so its square is the peak power.
    const double centreTap = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * 511 / 1023) + 0.08 * std::cos(4 * std::numbers::pi * 511 / 1023);
    EXPECT_NEAR(after.peakPower, centreTap * centreTap, 1e-6);
}

TEST(SPLProcessor, TakingTwiceGivesAnEmptySecondInterval)
{
    auto processor = zProcessor(94);
    processor.process(sine(0.2, 1000, 4800));
    auto first = processor.takeInterval();
    auto second = processor.takeInterval();
    EXPECT_EQ(second.sampleCount, 0);
    EXPECT_EQ(second.energy, 0);
    EXPECT_EQ(second.peakPower, 0);
    EXPECT_EQ(second.rawEnergy, 0);
    EXPECT_EQ(second.maxLevel, -200);
    // With no new samples the time-weighted level stays where the first interval left it; maxLevel
    // falls to the −200 floor.
    EXPECT_EQ(second.level, first.level);
    EXPECT_EQ(processor.pendingSampleCount(), 0);
    // An empty block adds no pending samples.
    processor.process({});
    EXPECT_EQ(processor.pendingSampleCount(), 0);
}

TEST(SPLProcessor, NonFiniteSamplesCountAsSilenceAndClip)
{
    for (auto correction : {std::optional<MicrophoneCorrection>(), std::optional(tiltedCorrection())}) {
        auto broken = SPLProcessor(kRate, FrequencyWeighting::a, TimeWeighting::fast, 94, correction);
        auto clean = broken;
        auto signal = sine(0.25, 250, 4800);
        auto damaged = signal;
        damaged[10] = std::numeric_limits<float>::quiet_NaN();
        damaged[2000] = std::numeric_limits<float>::infinity();
        damaged[2001] = -std::numeric_limits<float>::infinity();
        auto silenced = signal;
        // The reference signal has zeros exactly where the damaged one has NaN and ±inf.
        silenced[10] = silenced[2000] = silenced[2001] = 0;

        broken.process(damaged);
        clean.process(silenced);
        auto hit = broken.takeInterval();
        EXPECT_TRUE(hit.clipped);
        auto expected = clean.takeInterval();
        // Non-finite samples add nothing to any sum, but they do mark the interval as clipped.
        expected.clipped = true;
        expectSameInterval(hit, expected);

        // Later intervals are untouched.
        broken.process(signal);
        clean.process(signal);
        auto next = broken.takeInterval();
        // A NaN inside the filters would remain in their state, so a finite next level shows the
        // bad samples never reached them.
        EXPECT_TRUE(std::isfinite(next.level));
        expectSameInterval(next, clean.takeInterval());
    }
}

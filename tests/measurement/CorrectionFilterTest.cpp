/*
 * Checks CorrectionFilter's design and its block processing. `magnitudeAt` evaluates the taps'
 * frequency response at one frequency as a direct sum of complex exponentials. `blackman` gives
 * the Blackman window value at index n with 1023 in the denominator. The tests check four things.
 * A flat curve yields the window's centre tap alone. The design inverts a microphone curve within
 * 0.3 dB, with the boost capped. Streaming matches a direct dot product for any block sizes. The
 * delay is 511 samples, kept across blocks and copies.
 */
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/filters/CorrectionFilter.h"
#include "measurement/filters/MicrophoneCorrection.h"

using namespace viruro;

namespace {

// A microphone with a bass roll-off, a presence bump and a deep dip at 16 kHz.
MicrophoneCorrection typicalMicrophone()
{
    return MicrophoneCorrection("mic", {{20, -6}, {100, -1}, {1000, 0}, {5000, 2}, {12000, 1}, {16000, -25}, {20000, -3}});
}

double magnitudeAt(const CorrectionFilter::Taps& taps, double frequency, double sampleRate)
{
    std::complex<double> sum;
    for (std::size_t i = 0; i < taps.size(); ++i)
        sum += static_cast<double>(taps[i])
            * std::polar(1.0, -2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate);
    return std::abs(sum);
}

double blackman(std::size_t n)
{
    double phase = 2 * std::numbers::pi * static_cast<double>(n) / 1023;
    return 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
}

} // namespace

TEST(CorrectionFilter, FlatCurveGivesTheWindowedUnitImpulse)
{
    // A constant +3 dB curve still yields unscaled taps: only the window value remains at index
    // 511.
    auto taps = CorrectionFilter::design(MicrophoneCorrection("flat", {{20, 3}, {1000, 3}, {20000, 3}}), 48000);
    EXPECT_NEAR(taps[511], blackman(511), 1e-6);
    for (std::size_t i = 0; i < taps.size(); ++i) {
        if (i != 511) {
            EXPECT_NEAR(taps[i], 0, 1e-6) << i;
        }
    }
}

TEST(CorrectionFilter, DesignUndoesTheResponseWithinTheLimit)
{
    for (double sampleRate : {44100.0, 48000.0, 96000.0}) {
        auto correction = typicalMicrophone();
        auto taps = CorrectionFilter::design(correction, sampleRate);
        for (double frequency : {200.0, 1000.0, 3000.0, 6000.0}) {
            // Converts magnitude to dB. The filter should apply minus the microphone's response,
            // e.g. 0 dB at 1000 Hz.
            double gainDB = 20 * std::log10(magnitudeAt(taps, frequency, sampleRate));
            EXPECT_NEAR(gainDB, -correction.response(frequency), 0.3) << sampleRate << " Hz, " << frequency;
        }
        // The 25 dB dip is boosted by 20 dB at most.
        EXPECT_NEAR(20 * std::log10(magnitudeAt(taps, 16000, sampleRate)), 20, 1.0) << sampleRate;
    }
}

TEST(CorrectionFilter, EqualsTheSlidingDotProductWhateverTheBlockSizes)
{
    CorrectionFilter filter(typicalMicrophone(), 48000);
    const auto& taps = filter.taps();

    // A fixed seed makes the signal, and any failure, repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    // Block sizes around the history length and the transform segments, changing from block to block.
    const std::vector<std::size_t> sizes{1, 7, 1021, 1022, 1023, 4800, 3074, 3075, 6148, 6149, 0, 513, 19200, 4800, 4800};
    // The leading 1022 zeros let output sample i be the dot product of taps with signal[produced +
    // i …].
    std::vector<float> signal(1022, 0.0f); // the filter starts with a silent history
    std::size_t produced = 0;
    for (std::size_t size : sizes) {
        std::vector<float> block(size);
        for (float& sample : block)
            sample = uniform(random);
        signal.insert(signal.end(), block.begin(), block.end());
        auto output = filter.process(block);
        ASSERT_EQ(output.size(), size);
        for (std::size_t i = 0; i < size; ++i) {
            double expected = 0;
            for (std::size_t p = 0; p < taps.size(); ++p)
                expected += static_cast<double>(signal[produced + i + p]) * static_cast<double>(taps[p]);
            // The tolerance allows for float rounding between the filter's output and this
            // double-precision sum.
            ASSERT_NEAR(output[i], expected, 2e-5) << "block of " << size << ", sample " << i;
        }
        produced += size;
    }
}

TEST(CorrectionFilter, DelaysByHalfTheTapsAcrossBlocksAndCopies)
{
    auto flat = MicrophoneCorrection("flat", {{20, 0}, {1000, 0}, {20000, 0}});
    auto loudestIndex = [](std::span<const float> output) {
        std::size_t loudest = 0;
        for (std::size_t i = 0; i < output.size(); ++i) {
            if (std::abs(output[i]) > std::abs(output[loudest]))
                loudest = i;
        }
        return loudest;
    };

    CorrectionFilter filter(flat, 48000);
    std::vector<float> impulse(1000, 0.0f);
    impulse[0] = 1;
    // An impulse at index 0 peaks at 511, which is the filter's delay.
    EXPECT_EQ(loudestIndex(filter.process(impulse)), 511u);

    // An impulse late in one block comes out in the next, from the history, also in a copy.
    impulse.assign(300, 0.0f);
    // The impulse at 200 in a 300-sample block peaks at 200 + 511 = 711 samples from that block's
    // start. That is index 411 of the next block, reached only through the history.
    impulse[200] = 1;
    filter.process(impulse);
    // Copied after the history holds the impulse, so the copy must carry the history to match.
    CorrectionFilter copy = filter;
    const std::vector<float> zeros(600, 0.0f);
    auto copied = copy.process(zeros);
    std::vector<float> fromCopy(copied.begin(), copied.end());
    auto fromOriginal = filter.process(zeros);
    EXPECT_EQ(loudestIndex(fromOriginal), 200u + 511u - 300u);
    // The peak equals the window's centre value, as with the flat-curve taps.
    EXPECT_NEAR(fromOriginal[411], blackman(511), 1e-6);
    ASSERT_EQ(fromCopy.size(), fromOriginal.size());
    for (std::size_t i = 0; i < fromCopy.size(); ++i)
        EXPECT_EQ(fromCopy[i], fromOriginal[i]) << i;
}

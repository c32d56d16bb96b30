/*
 * Checks the A, C and Z frequency weighting filters. At 48 kHz it compares the coefficients of
 * their three biquad sections and their magnitudes at points of the standard curves. It also
 * checks unity at 1 kHz across sample rates, the position of the top corner at low rates, and that
 * sample-by-sample processing follows the designed response. Whole-filter magnitudes multiply the
 * sections' unnormalised magnitude by the separate gain field.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/filters/Biquad.h"
#include "measurement/filters/WeightingFilter.h"

using namespace viruro;

namespace {

double decibels(double magnitude)
{
    // Amplitude ratio to decibels: a magnitude of 0.5 gives about −6.02 dB.
    return 20 * std::log10(magnitude);
}

double wholeMagnitude(const WeightingFilter& filter, double frequency)
{
    // The sections alone are not normalised; the 1 kHz test below needs this product to be exactly
    // 1 there.
    return filter.unnormalisedMagnitude(frequency) * filter.gain;
}

void expectCoefficients(const Biquad& section, std::vector<double> expected, const char* name)
{
    // Compares in the order b0, b1, b2, a1, a2, and checks only as many entries as the expected
    // list holds.
    std::vector<double> actual{section.b0, section.b1, section.b2, section.a1, section.a2};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 6e-9) << name << " coefficient " << i;
}

} // namespace

TEST(WeightingFilter, DesignAt48kHz)
{
    WeightingFilter a(FrequencyWeighting::a, 48000);
    expectCoefficients(a.highPass, {0.99730904, -1.99461808, 0.99730904, -1.99461445, 0.99462170}, "highPass");
    expectCoefficients(a.mid, {0.94722350, -1.89444700, 0.94722350, -1.89380188, 0.89509213}, "mid");
    expectCoefficients(a.lowPass, {0.25639648, 0.51279296, 0.25639648, 0.02542432, 0.00016160}, "lowPass");
    EXPECT_NEAR(a.gain, 1.25526169, 6e-9);

    WeightingFilter c(FrequencyWeighting::c, 48000);
    // C weighting reuses A's outer high-pass and low-pass sections and turns the middle section
    // into a pass-through, so apart from that only its gain differs.
    EXPECT_EQ(c.highPass, a.highPass);
    EXPECT_EQ(c.lowPass, a.lowPass);
    EXPECT_EQ(c.mid, Biquad::identity());
    EXPECT_NEAR(c.gain, 1.00450779, 6e-9);
}

TEST(WeightingFilter, MagnitudesOfTheStandardCurves)
{
    struct Case {
        FrequencyWeighting weighting;
        double frequency;
        double decibels;
    };
    for (const Case& c : std::vector<Case>{
             {FrequencyWeighting::a, 100, -19.17},
             {FrequencyWeighting::a, 20, -50.42},
             {FrequencyWeighting::a, 10000, -1.90},
             {FrequencyWeighting::c, 31.5, -3.05},
             {FrequencyWeighting::c, 8000, -2.35},
         }) {
        WeightingFilter filter(c.weighting, 48000);
        // A tolerance of 0.005 dB matches the two-decimal table values.
        EXPECT_NEAR(decibels(wholeMagnitude(filter, c.frequency)), c.decibels, 0.005) << c.frequency;
    }
}

TEST(WeightingFilter, UnityAt1kHzAtEverySampleRate)
{
    // Rates from 8 kHz to 192 kHz; at each one, the gain must cancel the sections' response at 1
    // kHz to within 1e-12, Z included.
    for (double sampleRate : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        for (auto weighting : {FrequencyWeighting::a, FrequencyWeighting::c, FrequencyWeighting::z})
            EXPECT_NEAR(wholeMagnitude(WeightingFilter(weighting, sampleRate), 1000), 1, 1e-12) << sampleRate;
    }
}

TEST(WeightingFilter, TopCornerStaysBelowNyquistAtLowRates)
{
    // Prewarping puts the double pole's −6 dB point exactly at the corner.
    EXPECT_NEAR(WeightingFilter(FrequencyWeighting::a, 22050).lowPass.magnitude(9922.5, 22050), 0.5, 1e-12);
    // At 48 kHz the half-magnitude point stays at 12194.217 Hz, whereas the 22050 Hz case above
    // expects 9922.5 Hz, below that rate's 11025 Hz Nyquist.
    EXPECT_NEAR(WeightingFilter(FrequencyWeighting::a, 48000).lowPass.magnitude(12194.217, 48000), 0.5, 1e-12);
    // The low corner of the shared high-pass is checked at 22050 Hz with a looser 1e-9 tolerance.
    EXPECT_NEAR(WeightingFilter(FrequencyWeighting::c, 22050).highPass.magnitude(20.598997, 22050), 0.5, 1e-9);
}

TEST(WeightingFilter, ProcessingFollowsTheDesignedResponse)
{
    // A 100 Hz sine through the A filter settles 19.17 dB down.
    WeightingFilter a(FrequencyWeighting::a, 48000);
    // The peak is taken only over the second half second, after the start-up transient has died
    // away.
    double peak = 0;
    for (int i = 0; i < 48000; ++i) {
        double y = a.process(std::sin(2 * std::numbers::pi * 100 * i / 48000.0));
        if (i >= 24000)
            peak = std::max(peak, std::abs(y));
    }
    EXPECT_NEAR(decibels(peak), -19.17, 0.01);

    // Both weightings have two zeros at DC, so a constant decays to nothing.
    for (auto weighting : {FrequencyWeighting::a, FrequencyWeighting::c}) {
        WeightingFilter filter(weighting, 48000);
        double y = 0;
        for (int i = 0; i < 48000; ++i)
            y = filter.process(0.5);
        // One second of a constant 0.5 must have fallen below 1e-6 by the last sample.
        EXPECT_NEAR(y, 0, 1e-6);
    }

    WeightingFilter z(FrequencyWeighting::z, 48000);
    // Z applies no weighting, so its gain is exactly 1, not merely close to it.
    EXPECT_EQ(z.gain, 1);
    // Each sample must come out unchanged. The cases include negative zero, whose sign must
    // survive, and a tiny 1e-30.
    for (double x : {-0.75, 0.0, -0.0, 1e-30, 3.5}) {
        double y = z.process(x);
        EXPECT_EQ(y, x);
        EXPECT_EQ(std::signbit(y), std::signbit(x));
    }
}

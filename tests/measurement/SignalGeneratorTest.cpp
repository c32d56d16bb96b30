/*
 * Checks SignalGenerator, which makes sine and uniform white noise at a fixed rate from a seed.
 * The sine phase lives in the public phase field and carries over between calls, so consecutive
 * blocks join without a break. The noise state lives in noiseState and follows xorshift64*, so the
 * same seed gives the same sequence. Durations shorter than one sample, zero, negative or
 * non-finite give empty output and leave both states untouched.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/SignalGenerator.h"

using namespace viruro;

namespace {
// The seed is shared by all generators, so the expected noise values below reproduce.
constexpr std::uint64_t kDemoSeed = 0x9E3779B97F4A7C15ULL;
}

TEST(SignalGenerator, SineKeepsItsPhaseAcrossCalls)
{
    SignalGenerator generator(48000, kDemoSeed);
    // One millisecond at 48 kHz is 48 samples, exactly one period of 1 kHz.
    auto samples = generator.sine(1000, 1, 0.001);
    ASSERT_EQ(samples.size(), 48u);
    EXPECT_EQ(samples[0], 0.0f);
    // The phase advances 2π/48 per sample, so samples 1 and 2 are sin(π/24) ≈ 0.1305 and sin(π/12)
    // ≈ 0.2588.
    EXPECT_NEAR(samples[1], 0.1305, 5e-5);
    EXPECT_NEAR(samples[2], 0.2588, 5e-5);
    // A hair below 2π, so not yet reduced.
    EXPECT_EQ(generator.phase, 6.283185307179582);

    SignalGenerator once(48000, kDemoSeed);
    SignalGenerator twice(48000, kDemoSeed);
    auto whole = once.sine(440, 0.5, 0.1);
    auto first = twice.sine(440, 0.5, 0.05);
    auto second = twice.sine(440, 0.5, 0.05);
    first.insert(first.end(), second.begin(), second.end());
    // Two 50 ms calls must give the same samples as one 100 ms call, phase included.
    EXPECT_EQ(first, whole);
    EXPECT_GE(once.phase, 0);
    EXPECT_LE(once.phase, 6.283185307179586);
}

TEST(SignalGenerator, SampleCounts)
{
    SignalGenerator generator(48000, kDemoSeed);
    EXPECT_EQ(generator.sine(100, 1, 0.1).size(), 4800u);
    EXPECT_EQ(generator.whiteNoise(0.1, 0.1).size(), 4800u);
    const auto state = generator.noiseState;
    const auto phase = generator.phase;
    // 0.00001 s is 0.48 of a sample, which yields none, so the count is not rounded up.
    for (double duration : {0.00001, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(generator.sine(100, 1, duration).empty()) << duration;
        EXPECT_TRUE(generator.whiteNoise(0.1, duration).empty()) << duration;
    }
    EXPECT_EQ(generator.noiseState, state);
    EXPECT_EQ(generator.phase, phase);
}

TEST(SignalGenerator, WhiteNoiseIsReproducibleUniformNoise)
{
    SignalGenerator a(48000, kDemoSeed);
    SignalGenerator b(48000, kDemoSeed);
    auto noise = a.whiteNoise(0.1, 1);
    // Half a second from the same seed is exactly the first 24 000 samples of the full second.
    EXPECT_EQ(b.whiteNoise(0.1, 0.5), std::vector<float>(noise.begin(), noise.begin() + 24000));
    // xorshift64* from the demo seed.
    EXPECT_EQ(noise[0], static_cast<float>(-0.15491778579031365));
    EXPECT_EQ(noise[1], static_cast<float>(-0.05850165073454893));
    EXPECT_EQ(noise[2], static_cast<float>(0.05449633061124612));

    double sum = 0;
    for (float sample : noise)
        sum += static_cast<double>(sample) * sample;
    // The amplitude is the RMS, here 0.1.
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(noise.size())), 0.1, 0.0005);
    auto [low, high] = std::minmax_element(noise.begin(), noise.end());
    // Uniform noise with RMS 0.1 spans ±0.1·√3, so no sample can lie beyond that edge.
    EXPECT_GE(*low, -0.17320508f);
    EXPECT_LE(*high, 0.17320508f);

    // A zero xorshift state stays zero forever, so every sample sits at the lower edge, −0.1·√3.
    SignalGenerator stuck(48000, 0);
    for (float sample : stuck.whiteNoise(0.1, 0.001))
        EXPECT_EQ(sample, static_cast<float>(-0.1 * 1.7320508075688772));
}

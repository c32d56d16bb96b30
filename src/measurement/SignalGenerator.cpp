/*
 * Fills fresh sample vectors with a sine or uniform noise. The phase and the xorshift state
 * persist in the struct, so a long signal can be produced block by block.
 */
#include "measurement/SignalGenerator.h"

#include <cmath>

#include "common/NumberText.h"

namespace viruro {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSquareRootOfThree = 1.7320508075688772;
constexpr std::uint64_t kNoiseMultiplier = 0x2545F4914F6CDD1DULL;
constexpr double kTwoToTheMinus53 = 1.1102230246251565e-16;

} // namespace

std::size_t SignalGenerator::sampleCount(double duration) const
{
    // For example, 0.01 s at 48000 Hz gives 480 samples. An empty result or a non-positive count
    // gives none.
    auto count = NumberText::truncatedInteger(duration * sampleRate);
    return count && *count > 0 ? static_cast<std::size_t>(*count) : 0;
}

std::vector<float> SignalGenerator::sine(double frequency, double amplitude, double duration)
{
    std::vector<float> samples(sampleCount(duration));
    const double step = frequency * kTwoPi / sampleRate;
    for (float& sample : samples) {
        sample = static_cast<float>(amplitude * std::sin(phase));
        phase += step;
        // One subtraction is enough to wrap the phase while each step is at most 2π.
        if (phase > kTwoPi)
            phase -= kTwoPi;
    }
    return samples;
}

std::vector<float> SignalGenerator::whiteNoise(double rms, double duration)
{
    std::vector<float> samples(sampleCount(duration));
    for (float& sample : samples) {
        std::uint64_t x = noiseState;
        // An xorshift64 step; the updated state is stored before it is scrambled for output.
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        noiseState = x;
        const std::uint64_t v = x * kNoiseMultiplier;
        // The top 53 bits of the product become u in [0, 1).
        const double u = static_cast<double>(v >> 11) * kTwoToTheMinus53;
        // 2u − 1 spans [−1, 1); scaling by √3·rms gives the stated root mean square.
        sample = static_cast<float>(rms * kSquareRootOfThree * (2 * u - 1));
    }
    return samples;
}

} // namespace viruro

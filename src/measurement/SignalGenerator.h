#pragma once

#include <cstdint>
#include <vector>

namespace viruro {

// Test signals for demo mode. The sine phase and the noise state carry over between calls,
// so consecutive blocks join without clicks and the noise repeats from its seed.
struct SignalGenerator {
    double sampleRate;
    double phase = 0;         // radians, of the next sine sample, kept in 0 … 2π
    std::uint64_t noiseState; // xorshift64*; a state of 0 stays 0, so seeds must not be 0

    SignalGenerator(double sampleRate, std::uint64_t seed) : sampleRate(sampleRate), noiseState(seed) {}

    // duration × sampleRate samples, truncated; a negative or non-finite duration gives none.
    std::vector<float> sine(double frequency, double amplitude, double duration);
    // Uniform noise between −√3·rms and +√3·rms, whose root mean square is `rms`.
    std::vector<float> whiteNoise(double rms, double duration);

private:
    std::size_t sampleCount(double duration) const;
};

} // namespace viruro

#pragma once

#include <random>
#include <vector>

namespace viruro::bench {

// Reproducible white noise in −amplitude … amplitude, the input of the measurement benchmarks.
inline std::vector<float> uniformNoise(std::size_t count, float amplitude, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> samples(count);
    for (float& sample : samples)
        sample = uniform(generator);
    return samples;
}

} // namespace viruro::bench

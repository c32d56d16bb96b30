/*
 * Times the level processor over one second of seeded noise at 48, 96 and 192 kHz, with and
 * without a microphone correction curve. The second is cut into ten blocks, and each block's
 * interval is taken right after that block is processed.
 */
#include <random>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "measurement/SPLProcessor.h"

using namespace viruro;

namespace {

// One second of audio in the capture tap's tenth-of-a-second blocks, A weighting, Fast.
void processOneSecond(benchmark::State& state, bool corrected)
{
    const auto sampleRate = static_cast<double>(state.range(0));
    std::optional<MicrophoneCorrection> correction;
    if (corrected)
        correction = MicrophoneCorrection("bench", {{20, -6}, {100, -1}, {1000, 0}, {8000, 2}, {16000, -4}, {20000, -8}});
    SPLProcessor processor(sampleRate, FrequencyWeighting::a, TimeWeighting::fast, 94, correction);

    // The fixed seed makes the input identical on every run.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
    std::vector<float> second(static_cast<std::size_t>(sampleRate));
    for (float& sample : second)
        sample = uniform(random);
    // A block is a tenth of the sample count: 4800 samples at 48 kHz, 19200 at 192 kHz. The loop
    // condition stops at the last whole block, so any remainder is skipped.
    const std::size_t block = second.size() / 10;

    for (auto _ : state) {
        for (std::size_t offset = 0; offset + block <= second.size(); offset += block) {
            processor.process(std::span(second).subspan(offset, block));
            benchmark::DoNotOptimize(processor.takeInterval());
        }
    }
    // Items are samples, so the reported rate is samples processed per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(second.size()));
}

void processWithoutCorrection(benchmark::State& state)
{
    processOneSecond(state, false);
}

void processWithCorrection(benchmark::State& state)
{
    processOneSecond(state, true);
}

} // namespace

BENCHMARK(processWithoutCorrection)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);
BENCHMARK(processWithCorrection)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "UniformNoise.h"
#include "measurement/MeasurementPipeline.h"

using namespace viruro;

namespace {

std::vector<float> pipelineNoise(std::size_t count)
{
    return bench::uniformNoise(count, 0.3f, 7);
}

std::shared_ptr<MeasurementPipeline> preparedPipeline(double rate, bool corrected)
{
    auto pipeline = std::make_shared<MeasurementPipeline>(AppClock::shared());
    std::optional<MicrophoneCorrection> correction;
    if (corrected)
        correction = MicrophoneCorrection("bench", {{20, -6}, {100, -1}, {1000, 0}, {8000, 2}, {16000, -4}, {20000, -8}});
    pipeline->configure(FrequencyWeighting::a, TimeWeighting::fast, 94, correction);
    pipeline->prepare(rate);
    return pipeline;
}

// One interval's block through process(): lock, level processor, analyzer and spectrum. With
// no recorder attached everything but the return happens under the lock, so this is also
// the time the lock is held per interval.
void processOneInterval(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    auto pipeline = preparedPipeline(rate, state.range(1) != 0);
    const std::vector<float> block = pipelineNoise(static_cast<std::size_t>(MeasurementPipeline::intervalLength(rate)));
    // Fill the analyzer's long window first, so every measured interval has its spectrum.
    for (int i = 0; i < 20; ++i)
        pipeline->process(block);
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline->process(block));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(processOneInterval)
    ->ArgNames({"rate", "corrected"})
    ->ArgsProduct({{48000, 96000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The capture thread's work for one second of a stereo 48 kHz input: ten buffers through the
// tap, which takes the measured channel out, processes it and hands the interval on.
void captureOneSecond(benchmark::State& state)
{
    auto pipeline = preparedPipeline(48000, state.range(0) != 0);
    const std::vector<float> stereo = pipelineNoise(2 * 4800);
    std::int64_t delivered = 0;
    auto tap = MeasurementPipeline::makeTapProvider(pipeline, 1, [&](const MeasurementInterval&) { ++delivered; });
    for (int i = 0; i < 20; ++i)
        tap(CapturedBuffer{stereo.data(), 4800, 2});
    for (auto _ : state)
        for (int i = 0; i < 10; ++i)
            tap(CapturedBuffer{stereo.data(), 4800, 2});
    benchmark::DoNotOptimize(delivered);
}
BENCHMARK(captureOneSecond)->ArgName("corrected")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

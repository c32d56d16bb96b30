#include <optional>
#include <random>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "UniformNoise.h"
#include "measurement/filters/MicrophoneCorrection.h"
#include "measurement/spectrum/RealFourierTransform.h"
#include "measurement/SPLProcessor.h"
#include "measurement/spectrum/SpectrumAnalyzer.h"

using namespace viruro;

namespace {

std::vector<float> analyzerNoise(std::size_t count)
{
    return bench::uniformNoise(count, 0.5f, 11);
}

// One second of audio as the pipeline sees it: ten intervals, each one block appended and
// one analysis, with the ring already full so the long window takes part every time.
void analyzePerSecond(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    const auto second = analyzerNoise(static_cast<std::size_t>(rate));
    const std::size_t interval = second.size() / 10;
    SpectrumAnalyzer analyzer(rate);
    analyzer.append(analyzerNoise(analyzer.longSize()));
    for (auto _ : state) {
        for (std::size_t i = 0; i < 10; ++i) {
            analyzer.append(std::span<const float>(second).subspan(i * interval, interval));
            benchmark::DoNotOptimize(analyzer.analyze(94));
        }
    }
    state.SetLabel("per second of audio");
}

// The floor: the two transforms analyze() runs per interval, ten times.
void bareTransformsPerSecond(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    const std::size_t size = SpectrumAnalyzer::windowSize(rate);
    RealFourierTransform shortTransform(size);
    RealFourierTransform longTransform(4 * size);
    const auto input = analyzerNoise(4 * size);
    std::copy_n(input.begin(), size, shortTransform.input());
    std::copy(input.begin(), input.end(), longTransform.input());
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            shortTransform.execute();
            longTransform.execute();
            benchmark::DoNotOptimize(shortTransform.output());
            benchmark::DoNotOptimize(longTransform.output());
        }
    }
    state.SetLabel("per second of audio");
}

// One second of audio through the level processor and the analyzer as the pipeline feeds
// them: each block closes an interval that takes its spectrum, with the ring already full.
// The second argument says whether a microphone correction is in force.
void processAndAnalyzePerSecond(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    std::optional<MicrophoneCorrection> correction;
    if (state.range(1) != 0)
        correction = MicrophoneCorrection("bench", {{20, -2.5}, {50, -1}, {200, -0.2}, {1000, 0}, {5000, 0.4},
                                                       {10000, 1.2}, {16000, 2.5}, {20000, 4}});
    const auto second = analyzerNoise(static_cast<std::size_t>(rate));
    const std::size_t interval = second.size() / 10;
    SPLProcessor processor(rate, FrequencyWeighting::a, TimeWeighting::fast, 94, correction);
    SpectrumAnalyzer analyzer(rate);
    analyzer.setCorrection(correction);
    analyzer.append(analyzerNoise(analyzer.longSize()));
    for (auto _ : state) {
        for (std::size_t i = 0; i < 10; ++i) {
            auto block = std::span<const float>(second).subspan(i * interval, interval);
            processor.process(block);
            analyzer.append(block);
            MeasurementInterval measured = processor.takeInterval();
            measured.spectrum = analyzer.analyze(processor.calibrationOffset());
            benchmark::DoNotOptimize(measured);
        }
    }
    state.SetLabel(correction ? "per second of audio, corrected" : "per second of audio");
}

} // namespace

BENCHMARK(processAndAnalyzePerSecond)->ArgsProduct({{48000, 96000, 192000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(analyzePerSecond)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);
BENCHMARK(bareTransformsPerSecond)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);

#include <cmath>

#include <benchmark/benchmark.h>

#include "meter/MeterModel.h"

using namespace viruro;

namespace {

// A live-like interval: a tenth of a second at 48 kHz with a full spectrum whose bands
// move a little from one interval to the next, so smoothing, holds and displays all work.
MeasurementInterval liveInterval(int index)
{
    MeasurementInterval interval;
    interval.sampleCount = 4800;
    interval.sampleRate = 48000;
    interval.energy = 4800 * 1e7;
    interval.peakPower = 1e8;
    interval.maxLevel = 71;
    interval.level = 70 + std::sin(index * 0.1);
    interval.rawEnergy = 4800 * 1e-2;
    Spectrum spectrum;
    for (std::size_t i = 0; i < spectrum.bandLevels.size(); ++i)
        spectrum.bandLevels[i] = 60 + 10 * std::sin(static_cast<double>(i + static_cast<std::size_t>(index)) * 0.3);
    for (std::size_t i = 0; i < spectrum.fineBandLevels.size(); ++i)
        spectrum.fineBandLevels[i] = 50 + 10 * std::sin(static_cast<double>(i + static_cast<std::size_t>(index)) * 0.05);
    spectrum.dominantFrequency = 1000;
    spectrum.peak = SpectralPeak{1000, 70, 25, -40};
    interval.spectrum = spectrum;
    return interval;
}

void BM_MeterModelIngest(benchmark::State& state)
{
    MeterModel meter{AppClock::shared()};
    std::vector<MeasurementInterval> intervals;
    for (int i = 0; i < 64; ++i)
        intervals.push_back(liveInterval(i));
    Date date{Seconds(1'700'000'000)};
    // Fill the graph and the spectrogram to their steady state first.
    for (int i = 0; i < 700; ++i) {
        meter.ingest(intervals[static_cast<std::size_t>(i) % intervals.size()], date);
        date += Seconds(0.1);
    }
    std::size_t index = 0;
    for (auto _ : state) {
        meter.ingest(intervals[index++ % intervals.size()], date);
        date += Seconds(0.1);
    }
    benchmark::DoNotOptimize(meter.graphPoints().size());
}
BENCHMARK(BM_MeterModelIngest)->Unit(benchmark::kMicrosecond);

} // namespace

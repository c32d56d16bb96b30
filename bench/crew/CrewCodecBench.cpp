#include <benchmark/benchmark.h>

#include "crew/CrewFraming.h"

using namespace viruro;

namespace {

MeasurementInterval sampleInterval()
{
    MeasurementInterval interval;
    interval.sampleCount = 4800;
    interval.sampleRate = 48000;
    interval.energy = 0.42;
    interval.peakPower = 0.9;
    interval.rawEnergy = 1.3;
    interval.level = 84.2;
    interval.maxLevel = 86.7;
    Spectrum spectrum;
    for (std::size_t i = 0; i < spectrum.bandLevels.size(); ++i)
        spectrum.bandLevels[i] = 50.0 + 0.37 * static_cast<double>(i);
    for (std::size_t i = 0; i < spectrum.fineBandLevels.size(); ++i)
        spectrum.fineBandLevels[i] = 30.0 + 0.11 * static_cast<double>(i);
    spectrum.dominantFrequency = 1000;
    spectrum.peak = SpectralPeak{1000, 80, 12, -30};
    interval.spectrum = spectrum;
    return interval;
}

// What a primary does with every interval for every secondary.
void encodeAndFrameInterval(benchmark::State& state)
{
    MeasurementInterval interval = sampleInterval();
    for (auto _ : state) {
        std::string frame = CrewFraming::frame({CrewMessage::Interval{CrewFraming::encode(interval)}});
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(encodeAndFrameInterval);

// What a secondary does with every interval frame.
void decodeInterval(benchmark::State& state)
{
    std::string frame = CrewFraming::frame({CrewMessage::Interval{CrewFraming::encode(sampleInterval())}});
    std::string_view json = std::string_view(frame).substr(CrewFraming::headerSize);
    for (auto _ : state) {
        CrewMessage message = CrewFraming::decode(json);
        auto interval = CrewFraming::decodeInterval(std::get<CrewMessage::Interval>(message.payload).frame);
        benchmark::DoNotOptimize(interval);
    }
}
BENCHMARK(decodeInterval);

} // namespace

/*
 * Times the crew wire path for the two payload kinds a primary sends. Encoding and framing an
 * interval and framing a mirror-state snapshot are measured, along with the decode a secondary
 * runs on each. The decode benchmarks build their frame once, outside the timed loop, so only
 * parsing is measured.
 */
#include <benchmark/benchmark.h>

#include "crew/CrewFraming.h"
#include "CrewSamples.h"

using namespace viruro;

namespace {

using bench::sampleInterval;
using bench::sampleSnapshot;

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
    // The frame opens with a fixed-size header. Dropping headerSize bytes leaves the JSON body
    // that decode() takes, so header handling stays out of the timing.
    std::string_view json = std::string_view(frame).substr(CrewFraming::headerSize);
    for (auto _ : state) {
        CrewMessage message = CrewFraming::decode(json);
        // The interval payload holds its own encoded frame, so reaching the measurement takes a
        // second decode. std::get throws if the payload is not an Interval.
        auto interval = CrewFraming::decodeInterval(std::get<CrewMessage::Interval>(message.payload).frame);
        benchmark::DoNotOptimize(interval);
    }
}
BENCHMARK(decodeInterval);

// What a primary does twice a second for every secondary.
void encodeAndFrameSnapshot(benchmark::State& state)
{
    MirrorState snapshot = sampleSnapshot();
    for (auto _ : state) {
        std::string frame = CrewFraming::frame({CrewMessage::State{snapshot}});
        benchmark::DoNotOptimize(frame.data());
    }
    // Framing once more after the loop gives the wire size outside the timed region. The size is
    // reported as a counter next to the time.
    state.counters["bytes"] = static_cast<double>(CrewFraming::frame({CrewMessage::State{snapshot}}).size());
}
BENCHMARK(encodeAndFrameSnapshot);

void decodeSnapshot(benchmark::State& state)
{
    std::string frame = CrewFraming::frame({CrewMessage::State{sampleSnapshot()}});
    std::string_view json = std::string_view(frame).substr(CrewFraming::headerSize);
    for (auto _ : state) {
        CrewMessage message = CrewFraming::decode(json);
        benchmark::DoNotOptimize(message);
    }
}
BENCHMARK(decodeSnapshot);

} // namespace

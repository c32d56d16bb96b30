#include <benchmark/benchmark.h>

#include "common/Clock.h"
#include "model/DemoSimulator.h"

using namespace viruro;

namespace {

// Takes what the simulator hands on and keeps it from being optimised away.
class DiscardingTarget final : public DemoSimulator::Target {
public:
    void showDemoQLab(const QString&, const std::vector<QLabCue>&) override {}
    void recordDemoAudio(std::span<const float> samples, double, const MeasurementInterval&) override
    {
        benchmark::DoNotOptimize(samples.data());
    }
    void ingest(const MeasurementInterval& interval, Date) override { benchmark::DoNotOptimize(interval.energy); }
};

// One demo tick runs on the main thread between the displays' work: synthesis of a tenth of
// a second, level processing and spectrum analysis.
void BM_DemoSimulatorTick(benchmark::State& state)
{
    DiscardingTarget target;
    ManualClock clock;
    DemoSimulator simulator(target, clock);
    for (int i = 0; i < 20; ++i) // fills the analyzer's window
        simulator.tick();
    for (auto _ : state) {
        clock.advance(Seconds(0.1));
        simulator.tick();
    }
}
BENCHMARK(BM_DemoSimulatorTick)->Unit(benchmark::kMicrosecond);

} // namespace

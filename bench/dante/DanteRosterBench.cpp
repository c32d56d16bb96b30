/*
 * Times how a device roster takes in 500 advertisements and 50 losses and then sorts the result.
 * This is measured once directly and once through DanteMonitor, fed by a scripted DNS-SD browser
 * and its resolvers, and the sort is also timed on its own. The first two benchmarks rebuild
 * everything on every iteration, while the sort-only one builds its roster once. main creates the
 * QCoreApplication before any benchmark runs.
 */
#include <string>
#include <vector>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "dante/DanteMonitor.h"
#include "dante/DanteRoster.h"
#include "fakes/FakeDnsSd.h"

namespace viruro {
namespace {

constexpr int deviceCount = 500;
constexpr int lossCount = 50;

std::vector<std::string> deviceNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < deviceCount; ++i)
        names.push_back((i % 2 ? "Stage-Box-" : "Amp-Rack-") + std::to_string(deviceCount - i));
    return names;
}

// Every device gets this same TXT record, so devices differ only by name.
const TxtRecord txt{{"model", "DX168"}, {"mf", " Allen & Heath "}, {"router_vers", "4.2.1"}, {"id", "001dc1fffe"}};

// A network of 500 devices comes up, 50 of them drop out, and the table sorts what is left.
void rosterAdvertisementsLossesAndSort(benchmark::State& state)
{
    const auto names = deviceNames();
    const Date now{Seconds(1'800'000'000)};
    for (auto _ : state) {
        DanteRoster roster;
        for (const auto& name : names)
            roster.seen(name, txt, now);
        for (int i = 0; i < lossCount; ++i)
            roster.lost(names[static_cast<std::size_t>(i * 10)], now);
        auto sorted = roster.sortedDevices();
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(rosterAdvertisementsLossesAndSort)->Unit(benchmark::kMillisecond);

// The same through the monitor: one browse batch, a resolution per device, the losses, and
// one sorted read for the table.
void monitorAdvertisementsLossesAndSort(benchmark::State& state)
{
    const auto names = deviceNames();
    ManualClock clock;
    for (auto _ : state) {
        test::FakeDnsSd dnsSd;
        DanteMonitor monitor(dnsSd, clock);
        monitor.start();
        std::vector<DnsSdBrowser::Change> batch;
        for (const auto& name : names)
            batch.push_back({DnsSdBrowser::Change::Kind::added, name});
        // All 500 additions arrive in a single batch. Every resolver the DNS-SD double then holds
        // is answered with the same address and TXT record.
        dnsSd.browser()->changes(batch);
        for (auto* resolver : dnsSd.resolvers())
            resolver->resolve("192.168.1.20", txt);
        for (int i = 0; i < lossCount; ++i)
            dnsSd.browser()->remove(names[static_cast<std::size_t>(i * 10)]);
        auto sorted = monitor.devices();
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(monitorAdvertisementsLossesAndSort)->Unit(benchmark::kMillisecond);

// Sorting alone, as every redraw of the table asks for it.
void sortFiveHundred(benchmark::State& state)
{
    const auto names = deviceNames();
    DanteRoster roster;
    // Date{} serves for every timestamp here, since only the sort is timed.
    for (const auto& name : names)
        roster.seen(name, txt, Date{});
    for (int i = 0; i < lossCount; ++i)
        roster.lost(names[static_cast<std::size_t>(i * 10)], Date{});
    for (auto _ : state) {
        auto sorted = roster.sortedDevices();
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(sortFiveHundred)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace viruro

int main(int argc, char** argv)
{
    // Created before benchmark::Initialize and kept alive across every benchmark run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

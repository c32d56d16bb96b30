#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mics/EWDXProtocol.h"
#include "mics/MicRoster.h"

using namespace viruro;

namespace {

// A show's worth of receivers: 32 four-channel receivers, every channel heard, one in five
// of them dropped out or weak, and one receiver not responding.
MicRoster showRoster(Date now, std::vector<MicChannelReport>& reports)
{
    MicRoster roster;
    for (int receiver = 0; receiver < 32; ++receiver) {
        Uuid id = Uuid::random();
        for (int channel = 1; channel <= 4; ++channel) {
            MicChannelReport report{MicChannelReport::channelKey(id, channel),
                "Mic " + std::to_string(receiver * 4 + channel), true, false, false};
            roster.update(report, now);
            int kind = (receiver * 4 + channel) % 5;
            report.hasSignal = kind != 0;
            report.lowSignal = kind == 1;
            report.lowBattery = kind == 2;
            roster.update(report, now);
            reports.push_back(report);
        }
        if (receiver == 7)
            roster.receiverWentOffline(id.toString(), "Rack 8", now);
    }
    return roster;
}

void rosterRefreshWithIssueList(benchmark::State& state)
{
    Date now{Seconds(1'700'000'000)};
    std::vector<MicChannelReport> reports;
    MicRoster roster = showRoster(now, reports);
    std::size_t next = 0;
    for (auto _ : state) {
        now += Seconds(0.01);
        // A channel flips between two states, as a flickering pack does.
        MicChannelReport report = reports[next++ % reports.size()];
        report.lowSignal = !report.lowSignal;
        roster.update(report, now);
        auto issues = roster.issues(now);
        benchmark::DoNotOptimize(issues);
        benchmark::DoNotOptimize(roster.channelNames());
    }
}
BENCHMARK(rosterRefreshWithIssueList);

void ewdxStateMessage(benchmark::State& state)
{
    EWDXProtocol::ChannelStates states;
    const std::string message =
        R"({"/api/channel/2/warnings":["LowSignal"],"/api/transmitters/2/warnings":["LowBattery"],)"
        R"("/api/channel/2/signalQualityIndicator":3})";
    for (auto _ : state) {
        auto touched = EWDXProtocol::apply(message, states);
        benchmark::DoNotOptimize(touched);
    }
}
BENCHMARK(ewdxStateMessage);

} // namespace

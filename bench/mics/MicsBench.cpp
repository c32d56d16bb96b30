#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mics/EWDXProtocol.h"
#include "mics/LineReader.h"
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

// Splits an event stream of state messages, as a receiver sends it, arriving in pieces of
// `state.range(0)` bytes; the figure to read is bytes per second.
void lineReaderThroughput(benchmark::State& state)
{
    std::string stream;
    for (int i = 0; stream.size() < (4 << 20); ++i) {
        stream += "event: message\r\ndata: {\"/api/channel/" + std::to_string(i % 4)
            + R"(/warnings":["LowSignal"],"/api/transmitters/2/warnings":["LowBattery"]})" + "\r\n\r\n";
    }
    const auto piece = static_cast<std::size_t>(state.range(0));
    std::size_t lines = 0;
    for (auto _ : state) {
        LineReader reader(1 << 20);
        for (std::size_t at = 0; at < stream.size();) {
            at += reader.append(std::string_view(stream).substr(at, piece));
            while (auto line = reader.next()) {
                benchmark::DoNotOptimize(line->data());
                ++lines;
            }
        }
    }
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(lineReaderThroughput)->Arg(1)->Arg(16 << 10);

// One line as long as a line may be, arriving a byte at a time: each byte is looked at once,
// so this runs at about the speed of the byte-at-a-time stream above; a reader that looked
// at the whole line again on every byte would take minutes.
void lineReaderLongestLineByteByByte(benchmark::State& state)
{
    const std::string line = std::string((1 << 20) - 1, 'x') + "\n";
    for (auto _ : state) {
        LineReader reader(1 << 20);
        for (char byte : line) {
            reader.append(std::string_view(&byte, 1));
            benchmark::DoNotOptimize(reader.next());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(lineReaderLongestLineByteByByte);

} // namespace

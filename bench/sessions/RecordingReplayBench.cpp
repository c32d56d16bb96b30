/*
 * Times three costs of recording and replay: the recorder's worker writing a minute of audio,
 * building the overview of a three-hour recording, and a player seeking through it. The three-hour
 * recording is written once through function-local statics and shared by the overview and seek
 * benchmarks. The recorder benchmark writes into its own temporary folder.
 */
#include <cmath>
#include <memory>
#include <numbers>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/sessions/ThreeHourShow.h"
#include "sessions/RecordingFrames.h"
#include "sessions/SessionOverview.h"
#include "sessions/SessionPlayer.h"
#include "sessions/SessionRecorder.h"

using namespace viruro;

namespace {

using bench::showInterval;
using bench::showStart;

// A three-hour recording (frames only), written once for the whole program.
const Recording& threeHourShow()
{
    // Static locals are destroyed in reverse order of construction, so the folder outlives the
    // recording inside it.
    static QTemporaryDir dir;
    static const Recording recording = bench::writeThreeHourShow(dir.filePath("show"), false);
    return recording;
}

// The worker's cost for a minute of 48 kHz capture in 0.1 s buffers, each completing an
// interval; "core" is the share of one core per second of audio.
void recorderMinuteOfAudio(benchmark::State& state)
{
    QTemporaryDir dir;
    // This is 0.1 s at 48 kHz: a 1 kHz sine at amplitude 0.3, exactly 100 cycles, so consecutive
    // blocks join without a jump.
    std::vector<float> block(4800);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = float(0.3 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));
    const auto interval = showInterval(7);
    int run = 0;
    for (auto _ : state) {
        // Each iteration gets a fresh file name from the run counter, so no recorder reuses an
        // earlier one's files.
        SessionRecorder recorder(dir.filePath(QString::number(run++)), showStart, true);
        // There are 600 blocks of 0.1 s, each stamped at its end: 0.1 s, 0.2 s, … 60.0 s after
        // showStart.
        for (int b = 0; b < 600; ++b)
            recorder.append(block, 48000, interval, showStart + Seconds(0.1 * (b + 1)));
        benchmark::DoNotOptimize(recorder.finish());
    }
    // The counter is seconds of audio divided by time, then inverted. A 30 ms iteration gives 60 /
    // 0.03 = 2000, inverted to 0.0005 core.
    state.counters["core"] = benchmark::Counter(double(state.iterations()) * 60.0, benchmark::Counter::kIsRate
            | benchmark::Counter::kInvert);
}
BENCHMARK(recorderMinuteOfAudio)->Unit(benchmark::kMillisecond)->UseRealTime();

void overviewOfThreeHours(benchmark::State& state)
{
    const RecordingFrames frames(threeHourShow().framesPath());
    for (auto _ : state)
        benchmark::DoNotOptimize(SessionOverview::build(frames));
}
BENCHMARK(overviewOfThreeHours)->Unit(benchmark::kMillisecond);

void seekInThreeHours(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // An application is created once and kept, because processEvents below needs one.
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
    SessionPlayer player(threeHourShow(), 60, AppClock::shared(), [] { return std::make_unique<NullAudioOutput>(); });
    // This waits until the overview exists, so the timed seeks do not race its construction.
    while (!player.overview())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    double target = 1234.5;
    for (auto _ : state) {
        player.seek(target);
        // Targets jump 3607.3 s, wrapped at 10,800 s: 1234.5, 4841.8, 8449.1, then 1256.4.
        target = std::fmod(target + 3607.3, 3 * 3600.0);
    }
}
BENCHMARK(seekInThreeHours)->Unit(benchmark::kMillisecond);

} // namespace

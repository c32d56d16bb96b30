/*
 * Times the recording and replay of long sessions. The benchmarks cover a SessionRecorder taking
 * in a minute of 48 kHz audio, an overview built from a three-hour frames file, and seeks through
 * a SessionPlayer. The three-hour recording is built lazily, once, in a static temporary folder
 * that holds a frames file and a session document. It is then read back as a Recording shared by
 * both replay benchmarks.
 */
#include <cmath>
#include <memory>
#include <numbers>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "common/Json.h"
#include "model/Recording.h"
#include "model/RecordingFrames.h"
#include "model/RecordingFramesWriter.h"
#include "model/SessionOverview.h"
#include "model/SessionPlayer.h"
#include "model/SessionRecorder.h"

using namespace viruro;

namespace {

// Ten 0.1 s frames per second for three hours gives 108000 frames.
constexpr std::size_t threeHoursOfFrames = 3 * 3600 * 10;
const Date showStart{Seconds(1'700'000'000)};

MeasurementInterval showInterval(std::size_t i)
{
    MeasurementInterval interval;
    interval.sampleCount = 4800;
    interval.sampleRate = 48000;
    // The level swings between 55 and 85 with a period of about 628 frames (2π / 0.01), roughly 63
    // s. Energy is 4800 samples at that power, so a level of 70 gives 4800 × 10^7.
    const double level = 70 + 15 * std::sin(double(i) * 0.01);
    interval.energy = 4800 * std::pow(10.0, level / 10);
    interval.peakPower = std::pow(10.0, (level + 10) / 10);
    interval.level = level;
    interval.maxLevel = level + 2;
    Spectrum spectrum;
    for (std::size_t b = 0; b < spectrum.bandLevels.size(); ++b)
        spectrum.bandLevels[b] = level - 10 + std::sin(double(b + i) * 0.3) * 6;
    for (std::size_t b = 0; b < spectrum.fineBandLevels.size(); ++b)
        spectrum.fineBandLevels[b] = level - 25 + std::sin(double(b * 3 + i) * 0.1) * 8;
    spectrum.dominantFrequency = 440;
    interval.spectrum = spectrum;
    return interval;
}

// A three-hour recording (frames only), written once for the whole program.
const Recording& threeHourShow()
{
    // The directory is static, so its files outlive the lambda and last for the whole program.
    // QTemporaryDir removes them at exit.
    static QTemporaryDir dir;
    static const Recording recording = [] {
        const QString folder = dir.filePath("show");
        QDir().mkpath(folder);
        {
            RecordingFramesWriter writer(QDir(folder).filePath("measurements.viruro"));
            for (std::size_t i = 0; i < threeHoursOfFrames; ++i) {
                // Frame times start at 0.1 s, not 0, and both time fields get the same value.
                const double time = 0.1 * double(i + 1);
                (void)writer.append({time, time, showInterval(i)});
            }
        }
        ShowSession session("Three hours", showStart, "A / Fast", "show");
        // 300 cues of 30 s each start every 36 s from 30 s in. The last starts at 10794 s, just
        // inside the 10800 s show.
        for (int c = 0; c < 300; ++c) {
            CueRecord cue;
            cue.id = Uuid::random();
            cue.number = std::to_string(c + 1);
            cue.start = showStart + Seconds(30.0 + 36.0 * c);
            cue.end = cue.start + Seconds(30);
            session.cues.push_back(cue);
        }
        QFile document(QDir(folder).filePath("session.json"));
        document.open(QIODevice::WriteOnly);
        document.write(QByteArray::fromStdString(json::dump(session.toJson())));
        document.close();
        return *Recording::read(folder);
    }();
    return recording;
}

// The worker's cost for a minute of 48 kHz capture in 0.1 s buffers, each completing an
// interval; "core" is the share of one core per second of audio.
void recorderMinuteOfAudio(benchmark::State& state)
{
    QTemporaryDir dir;
    std::vector<float> block(4800);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = float(0.3 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));
    const auto interval = showInterval(7);
    int run = 0;
    for (auto _ : state) {
        // Each iteration records into a fresh subfolder numbered by run, so no run meets an
        // earlier run's files.
        SessionRecorder recorder(dir.filePath(QString::number(run++)), showStart, true);
        for (int b = 0; b < 600; ++b)
            recorder.append(block, 48000, interval, showStart + Seconds(0.1 * (b + 1)));
        benchmark::DoNotOptimize(recorder.finish());
    }
    // kIsRate divides by the measured time and kInvert flips the result, so core = time /
    // (iterations × 60). For example, 0.3 s for one iteration gives 0.005 of a core per second of
    // audio.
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
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
    SessionPlayer player(threeHourShow(), 60, [] { return std::make_unique<NullAudioOutput>(); });
    // Pumps the event loop until the overview exists, so building it is not timed.
    while (!player.overview())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    double target = 1234.5;
    for (auto _ : state) {
        player.seek(target);
        // Steps of 3607.3 s modulo 10800 s jump about an hour per seek and land at varied offsets:
        // 1234.5, 4841.8, 8449.1, then 1256.4.
        target = std::fmod(target + 3607.3, 3 * 3600.0);
    }
}
BENCHMARK(seekInThreeHours)->Unit(benchmark::kMillisecond);

} // namespace

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/measurement/SampleInterval.h"
#include "measurement/RecordingFormat.h"
#include "sessions/RecordingFrames.h"
#include "sessions/RecordingFramesWriter.h"

using namespace viruro;

namespace {

RecordedFrame sampleFrame(double time)
{
    RecordedFrame frame;
    frame.audioTime = time;
    frame.wallTime = time + 0.003;
    frame.interval = bench::sampleInterval();
    return frame;
}

void encodeAndDecodeOneFrame(benchmark::State& state)
{
    RecordedFrame frame = sampleFrame(12.3);
    RecordingFormat::FrameBytes bytes{};
    for (auto _ : state) {
        RecordingFormat::encode(frame, bytes);
        benchmark::DoNotOptimize(bytes);
        RecordedFrame decoded = RecordingFormat::decode(bytes, 0, true);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(encodeAndDecodeOneFrame);

// Three hours of frames at ten a second, read the way replay and the overview read them:
// every frame once, and one seek a second of show both ways. A recording read back from
// disk sits in the page cache in large pieces; one still cached from its recording was
// appended a frame at a time, which the kernel maps page by page.
enum class Written { inOnePiece, frameByFrame };

QString writeThreeHourFile(const QTemporaryDir& folder, Written written)
{
    constexpr std::size_t frameCount = 108'000;
    QString path = QDir(folder.path()).filePath("measurements.viruro");
    if (written == Written::frameByFrame) {
        RecordingFramesWriter writer(path);
        for (std::size_t i = 0; i < frameCount; ++i)
            writer.append(sampleFrame(0.1 * static_cast<double>(i + 1)));
        return path;
    }
    auto header = RecordingFormat::header();
    QByteArray bytes(reinterpret_cast<const char*>(header.data()), header.size());
    for (std::size_t i = 0; i < frameCount; ++i) {
        auto frame = RecordingFormat::encode(sampleFrame(0.1 * static_cast<double>(i + 1)));
        bytes.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void scanThreeHourFile(benchmark::State& state)
{
    bool includeSpectrum = state.range(0) != 0;
    QTemporaryDir folder;
    QString path = writeThreeHourFile(folder, static_cast<Written>(state.range(1)));
    std::size_t count = 0;
    for (auto _ : state) {
        RecordingFrames frames(path);
        count = frames.count();
        double sum = 0;
        for (std::size_t i = 0; i < count; ++i)
            sum += frames.frame(i, includeSpectrum).interval.energy;
        for (double t = 0; t < 10'800; t += 1.0) {
            sum += static_cast<double>(frames.lastIndex(t).value_or(0));
            sum += static_cast<double>(frames.firstIndex(t).value_or(0));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(scanThreeHourFile)
    ->ArgNames({"spectrum", "frameByFrame"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Opening alone: every frame's numbers and times are checked before the replay shows any.
void openThreeHourFile(benchmark::State& state)
{
    QTemporaryDir folder;
    QString path = writeThreeHourFile(folder, static_cast<Written>(state.range(0)));
    for (auto _ : state) {
        RecordingFrames frames(path);
        benchmark::DoNotOptimize(frames.count());
    }
}
BENCHMARK(openThreeHourFile)->ArgName("frameByFrame")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

/*
 * Builds a recording's overview strip in one pass over its frames. Each frame goes to the column
 * holding the middle of its interval, where it raises that column's peak level and adds its
 * fine-band powers to the column's sums. A copy of the running statistics is kept every
 * checkpointInterval frames. After the pass, the power sums become mean levels in decibels.
 * statisticsBefore starts from the nearest checkpoint and adds only the frames after it, so a seek
 * with an overview reads fewer frames.
 */
#include "sessions/SessionOverview.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "measurement/RecordingFormat.h"
#include "sessions/RecordingFrames.h"

namespace viruro {

namespace {

constexpr std::size_t fineCount = RecordingFormat::fineCount;
constexpr std::size_t cancellationStride = 4096;

// 10^(level / 10). Band levels read from a measurements file are whole hundredths of a
// decibel, so their powers come from a table made once instead of 240 pow() calls a frame;
// the table holds exactly what pow() gives for them.
double powerOf(double level)
{
    static const std::vector<double> powers = [] {
        // One entry per int16 value of hundredths of a decibel, indexed by centi − INT16_MIN.
        std::vector<double> table(1 << 16);
        for (int centi = INT16_MIN; centi <= INT16_MAX; ++centi)
            table[static_cast<std::size_t>(centi - INT16_MIN)] = std::pow(10.0, centi / 100.0 / 10);
        return table;
    }();
    const double centi = std::round(level * 100);
    // The test `centi / 100 == level` accepts only levels that are exactly a whole hundredth as a
    // double; any other level, or one out of range, falls back to pow(). For example, −30.0 dB
    // gives centi −3000 and the table's 0.001.
    if (centi >= INT16_MIN && centi <= INT16_MAX && centi / 100 == level)
        return powers[static_cast<std::size_t>(static_cast<int>(centi) - INT16_MIN)];
    return std::pow(10.0, level / 10);
}

// The column of a frame: the one that holds the middle of its interval on a timeline of
// `duration` seconds cut into `columns`.
std::size_t columnOf(const RecordedFrame& frame, double duration, std::size_t columns)
{
    const MeasurementInterval& interval = frame.interval;
    // The length is 0 when the rate is not positive or the quotient is not finite.
    double length = interval.sampleRate > 0 ? double(interval.sampleCount) / interval.sampleRate : 0;
    if (!std::isfinite(length))
        length = 0;
    // The middle is audioTime minus half the length, with the length capped at audioTime. For
    // example, audioTime 10.1 with length 0.1 gives 10.05; over 100 s and 1600 columns that is at
    // = 160.8, which is column 160.
    const double middle = frame.audioTime - std::min(std::max(length, 0.0), std::max(frame.audioTime, 0.0)) / 2;
    const double at = middle / duration * double(columns);
    // `!(at > 0)` also sends a NaN position to column 0.
    if (!(at > 0))
        return 0;
    // Frames at or past the end of the timeline go to the last column.
    return std::min(static_cast<std::size_t>(std::min(at, double(columns))), columns - 1);
}

} // namespace

float SessionOverview::spectrogramLevel(std::size_t column, std::size_t row) const
{
    return spectrogram[column * fineCount + row];
}

SessionOverview SessionOverview::build(const RecordingFrames& frames, double duration, const std::stop_token& stop)
{
    const std::size_t n = frames.count();
    SessionOverview overview;
    // One column per frame, up to 1600 columns, and at least one column even with no frames.
    overview.columns = std::min(std::max<std::size_t>(n, 1), maximumColumns);
    // The negated comparison also replaces a NaN duration with the frames' own duration.
    if (!(duration >= frames.duration()))
        duration = frames.duration();
    overview.levels.assign(overview.columns, emptyLevel);
    std::vector<double> powerSums(overview.columns * fineCount, 0.0);
    std::vector<std::size_t> spectrumCounts(overview.columns, 0);
    LevelStatistics running;

    for (std::size_t i = 0; i < n; ++i) {
        // The checkpoint is taken before frame i is added, so entry k covers frames 0 ..< 600k and
        // entry 0 is empty.
        if (i % checkpointInterval == 0)
            overview.checkpoints.push_back(running);
        const RecordedFrame frame = frames.frame(i, true);
        const MeasurementInterval& interval = frame.interval;
        running.add(interval);
        // With no duration, every frame falls in column 0.
        const std::size_t column = duration > 0 ? columnOf(frame, duration, overview.columns) : 0;
        overview.levels[column] = std::max(overview.levels[column], interval.level);
        if (interval.spectrum) {
            ++spectrumCounts[column];
            double* sums = powerSums.data() + column * fineCount;
            for (std::size_t b = 0; b < fineCount; ++b)
                sums[b] += powerOf(interval.spectrum->fineBandLevels[b]);
        }
        // The stop request is checked after the frame is added, so frame 0 is always counted
        // before the first check.
        if (i % cancellationStride == 0 && stop.stop_requested())
            break;
    }

    overview.spectrogram.assign(overview.columns * fineCount, static_cast<float>(emptyLevel));
    for (std::size_t c = 0; c < overview.columns; ++c) {
        // Columns without any spectrum keep emptyLevel.
        if (spectrumCounts[c] == 0)
            continue;
        const auto count = static_cast<double>(spectrumCounts[c]);
        for (std::size_t b = 0; b < fineCount; ++b) {
            const double mean = powerSums[c * fineCount + b] / count;
            // The mean power is converted back to decibels. The 1e-20 floor avoids log(0) and
            // equals −200 dB, which is emptyLevel. For example, −30 and −20 dB have powers 0.001
            // and 0.01, a mean of 0.0055, which gives about −22.6 dB.
            overview.spectrogram[c * fineCount + b] = static_cast<float>(10 * std::log10(std::max(mean, 1e-20)));
        }
    }
    return overview;
}

LevelStatistics SessionOverview::statisticsBefore(std::size_t frame, const RecordingFrames& frames,
    const SessionOverview* overview)
{
    frame = std::min(frame, frames.count());
    LevelStatistics statistics;
    std::size_t first = 0;
    if (overview != nullptr && !overview->checkpoints.empty()) {
        // k is clamped to the last checkpoint. For example, frame 1500 gives k = 2: the copy
        // covering frames 0 ..< 1200, then frames 1200 to 1499 are read.
        const std::size_t k = std::min(overview->checkpoints.size() - 1, frame / checkpointInterval);
        statistics = overview->checkpoints[k];
        first = k * checkpointInterval;
    }
    for (std::size_t i = first; i < frame; ++i)
        statistics.add(frames.frame(i, false).interval);
    return statistics;
}

} // namespace viruro

/*
 * Condenses a recording's frames into a fixed number of columns, each holding its loudest level
 * and its mean fine-band spectrum, and saves running level statistics every checkpointInterval
 * frames. build reads every frame once and can be stopped part way. statisticsBefore then starts
 * from the nearest saved checkpoint at or before a frame instead of from the first frame.
 */
#include "model/SessionOverview.h"

#include <algorithm>
#include <cmath>

#include "model/RecordingFormat.h"
#include "model/RecordingFrames.h"

namespace viruro {

namespace {

constexpr std::size_t fineCount = RecordingFormat::fineCount;
constexpr std::size_t cancellationStride = 4096;

} // namespace

float SessionOverview::spectrogramLevel(std::size_t column, std::size_t row) const
{
    return spectrogram[column * fineCount + row];
}

SessionOverview SessionOverview::build(const RecordingFrames& frames, std::stop_token stop)
{
    const std::size_t n = frames.count();
    SessionOverview overview;
    // At least one column even for an empty recording, and at most maximumColumns; with n = 0 the
    // loop never runs and the single column keeps emptyLevel.
    overview.columns = std::min(std::max<std::size_t>(n, 1), maximumColumns);
    overview.levels.assign(overview.columns, emptyLevel);
    std::vector<double> powerSums(overview.columns * fineCount, 0.0);
    std::vector<std::size_t> spectrumCounts(overview.columns, 0);
    LevelStatistics running;

    for (std::size_t i = 0; i < n; ++i) {
        // Pushed before frame i is added, so checkpoint k holds the statistics of frames 0 to
        // k*checkpointInterval-1, and checkpoint 0 is empty.
        if (i % checkpointInterval == 0)
            overview.checkpoints.push_back(running);
        const RecordedFrame frame = frames.frame(i, true);
        const MeasurementInterval& interval = frame.interval;
        running.add(interval);
        // Spreads frames evenly over the columns: with n = 10 and 4 columns, frames 0–2 go to
        // column 0, 3–4 to 1, 5–7 to 2 and 8–9 to 3.
        const std::size_t column = std::min(i * overview.columns / n, overview.columns - 1);
        overview.levels[column] = std::max(overview.levels[column], interval.level);
        if (interval.spectrum) {
            ++spectrumCounts[column];
            double* sums = powerSums.data() + column * fineCount;
            // Summed as power, not decibels: two spectra at 60 and 70 dB give a mean of 5.5e6,
            // which is 67.4 dB rather than 65.
            for (std::size_t b = 0; b < fineCount; ++b)
                sums[b] += std::pow(10.0, interval.spectrum->fineBandLevels[b] / 10);
        }
        // Checked only every 4096 frames, starting at frame 0; on a stop the columns and
        // checkpoints built so far are kept.
        if (i % cancellationStride == 0 && stop.stop_requested())
            break;
    }

    overview.spectrogram.assign(overview.columns * fineCount, static_cast<float>(emptyLevel));
    for (std::size_t c = 0; c < overview.columns; ++c) {
        // A column with no spectra keeps emptyLevel in every band.
        if (spectrumCounts[c] == 0)
            continue;
        const auto count = static_cast<double>(spectrumCounts[c]);
        for (std::size_t b = 0; b < fineCount; ++b) {
            const double mean = powerSums[c * fineCount + b] / count;
            // The 1e-20 floor keeps log10 finite, so zero power gives -200 dB.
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
        // Frame 2.5 intervals in gives k = 2 and reads only the frames after 2*checkpointInterval;
        // when build stopped early, k is clamped to the last checkpoint it saved.
        const std::size_t k = std::min(overview->checkpoints.size() - 1, frame / checkpointInterval);
        statistics = overview->checkpoints[k];
        first = k * checkpointInterval;
    }
    for (std::size_t i = first; i < frame; ++i)
        statistics.add(frames.frame(i, false).interval);
    return statistics;
}

} // namespace viruro

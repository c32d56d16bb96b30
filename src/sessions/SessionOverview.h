#pragma once

#include <cstddef>
#include <stop_token>
#include <vector>

#include "measurement/LevelStatistics.h"

namespace viruro {

class RecordingFrames;

// A whole recording in at most 1600 columns: the highest level and the mean fine-band
// spectrum of each column's slice, with the running statistics every 600 frames so the
// statistics up to any frame need at most 600 frames read.
//
// The columns share the replay's timeline: they divide the replay's duration evenly, and a
// frame falls in the column that holds the middle of its interval by audio time. So a
// click on the strip goes where the strip draws it, also when the audio runs on past the
// last frame or frames are missing in between (their columns stay empty).
struct SessionOverview {
    static constexpr std::size_t maximumColumns = 1600;
    static constexpr std::size_t checkpointInterval = 600;
    static constexpr double emptyLevel = -200;

    std::size_t columns = 1;
    std::vector<double> levels;      // per column, the highest interval level; emptyLevel without frames
    std::vector<float> spectrogram;  // column after column, fineCount bands each, mean in power
    std::vector<LevelStatistics> checkpoints; // entry k: frames 0 ..< 600k

    bool operator==(const SessionOverview&) const = default;

    // The mean level of fine band `row` (0 the lowest) in `column`.
    float spectrogramLevel(std::size_t column, std::size_t row) const;

    // Reads every frame once with its spectrum, over a timeline of `duration` seconds (the
    // frames' own when shorter). Runs off the main thread; when `stop` is requested it
    // returns early, after the next frame whose index is a multiple of 4096, with a partial
    // overview the caller throws away.
    static SessionOverview build(
        const RecordingFrames& frames, double duration = 0, const std::stop_token& stop = {});

    // The statistics of frames 0 ..< `frame` (at most the frame count), starting from the
    // overview's nearest checkpoint when there is an overview, else from the first frame.
    static LevelStatistics statisticsBefore(std::size_t frame, const RecordingFrames& frames,
        const SessionOverview* overview);
};

} // namespace viruro

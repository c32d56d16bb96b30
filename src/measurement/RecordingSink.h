#pragma once

#include <optional>
#include <span>

#include "common/Date.h"
#include "measurement/MeasurementInterval.h"

namespace viruro {

// Where the measurement pipeline hands every captured block of the measured channel while a
// show session records: the session's recorder. Called on the capture thread, outside the
// pipeline's lock, so an implementation must return at once and do its writing elsewhere.
class RecordingSink {
public:
    virtual ~RecordingSink() = default;

    // `samples` are valid only during the call: the recorder copies them before returning.
    // `interval` is the one this block completed, if any; `at` is when it was processed.
    virtual void append(std::span<const float> samples, double sampleRate,
        const std::optional<MeasurementInterval>& interval, Date at) = 0;

    // The input lost `seconds` of audio before the next appended block: the recording
    // keeps its timeline and notes the gap.
    virtual void appendGap(double seconds) = 0;
};

} // namespace viruro

#pragma once

#include "measurement/MeasurementInterval.h"

namespace viruro {

// One measurement interval as it stands in a recording, with where it falls in the
// recording's audio and when it was captured.
struct RecordedFrame {
    double audioTime = 0; // seconds of audio up to the end of the buffer that completed the interval
    double wallTime = 0;  // seconds from the session start to the capture of that buffer
    MeasurementInterval interval;

    bool operator==(const RecordedFrame&) const = default;
};

} // namespace viruro

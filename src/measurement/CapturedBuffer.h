#pragma once

#include <cstdint>
#include <functional>

namespace viruro {

// One buffer of captured audio as the back end hands it over: interleaved 32-bit float
// frames, read only during the call it is passed to.
struct CapturedBuffer {
    const float* samples = nullptr;
    std::int64_t frameCount = 0;
    int channelCount = 0;
    // Frames the back end had to drop since the buffer before (it fell behind the input):
    // the timeline has a gap of this length before these samples.
    std::int64_t framesLostBefore = 0;
};

// What the back end calls on its capture thread with every buffer.
using CaptureTap = std::function<void(const CapturedBuffer&)>;

} // namespace viruro

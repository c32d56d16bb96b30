#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "measurement/CapturedBuffer.h"

namespace viruro {

// The format in which a device delivers its input.
struct AudioFormat {
    int channelCount = 0;
    double sampleRate = 0;
    bool isInterleaved = true;

    bool operator==(const AudioFormat&) const = default;
};

// Why capture did not start.
struct AudioEngineError {
    // The device could not be opened (it went away or is refused), as opposed to a failure
    // of the capture itself.
    bool deviceUnavailable = false;
    std::string message;
};

// One capture of one device, made by an `AudioBackend` for each start. All members run on
// the main thread.
class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    // The device's input format now; no channels once the device is gone.
    virtual AudioFormat inputFormat() = 0;
    // Arranges for `tap` to be called on a capture thread of the engine's own with every
    // `bufferFrames` frames of the input format. An error text when that cannot be done.
    virtual std::optional<std::string> installTap(std::int64_t bufferFrames, CaptureTap tap) = 0;
    virtual std::optional<AudioEngineError> start() = 0;
    virtual bool isRunning() = 0;
    // Stops capture and removes the tap: once this returns the tap is never called again.
    virtual void stop() = 0;
    // `handler` runs on the main thread when running capture fails or changes format, or its
    // device goes away.
    virtual void setConfigurationChangeHandler(std::function<void()> handler) = 0;
};

} // namespace viruro

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/AudioEngine.h"
#include "audio/AudioInputDevice.h"

namespace viruro {

// The machine's audio input as `AudioInput` drives it: the device catalog and a capture
// engine per start. All members run on the main thread.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Whether the user lets the program record; asked before every start. Linux has no
    // microphone permission, so the sound server's back end always answers yes.
    virtual bool requestPermission() { return true; }

    // The capture devices in the system's order.
    virtual std::vector<AudioInputDevice> inputDevices() = 0;
    // Whether the audio system answered when it was last asked: a sound server that is gone
    // lists no devices, as a machine without inputs does.
    virtual bool serverAnswers() { return true; }
    // While true, an audio system that is gone, or not there yet, is looked for again and
    // again, and the change listeners hear when it answers.
    virtual void setStaysConnected(bool) {}
    virtual std::optional<std::uint32_t> defaultInputDeviceID() = 0;
    // True when the device will capture at `rate` from now on.
    virtual bool setNominalSampleRate(double rate, std::uint32_t deviceID) = 0;
    // `handler` runs on the main thread when the device list or the default input changed;
    // one change may run it more than once.
    virtual void addChangeListener(std::function<void()> handler) = 0;
    // An engine whose input is `device`, or nothing when the device cannot be opened.
    virtual std::unique_ptr<AudioEngine> makeEngine(const AudioInputDevice& device) = 0;
};

} // namespace viruro

#pragma once

#include <memory>

#include "audio/AudioBackend.h"
#include "audio/AudioDeviceCatalog.h"

namespace viruro {

class PulseContext;

// The audio back end over the PulseAudio client library, served by PulseAudio or by
// PipeWire's PulseAudio service.
class PulseAudioBackend final : public AudioBackend {
public:
    PulseAudioBackend();
    ~PulseAudioBackend() override;

    std::vector<AudioInputDevice> inputDevices() override;
    std::optional<std::uint32_t> defaultInputDeviceID() override;
    bool setNominalSampleRate(double rate, std::uint32_t deviceID) override;
    void addChangeListener(std::function<void()> handler) override;
    // Engines must not outlive the back end.
    std::unique_ptr<AudioEngine> makeEngine(const AudioInputDevice& device) override;

private:
    std::shared_ptr<PulseContext> pulse_;
    AudioDeviceCatalog catalog_;
};

} // namespace viruro

#pragma once

#include <chrono>
#include <memory>

#include "audio/AudioBackend.h"
#include "audio/AudioDeviceCatalog.h"
#include "audio/PulseContext.h"

namespace viruro {

// The audio back end over the PulseAudio client library, served by PulseAudio or by
// PipeWire's PulseAudio service.
class PulseAudioBackend final : public AudioBackend {
public:
    // A server that does not answer within `answerTimeout` counts as gone; one that is gone
    // is looked for every `retryInterval` while the back end stays connected.
    explicit PulseAudioBackend(std::chrono::milliseconds answerTimeout = PulseContext::kAnswerTimeout,
        std::chrono::milliseconds retryInterval = PulseContext::kRetryInterval);
    ~PulseAudioBackend() override;

    std::vector<AudioInputDevice> inputDevices() override;
    bool serverAnswers() override;
    void setStaysConnected(bool staysConnected) override;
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

/*
 * Adapts the back-end interface to PulseAudio. One shared PulseContext serves the catalog and
 * every capture engine. Device queries go to the catalog, and connection state is read and set
 * under the context's lock.
 */
#include "audio/PulseAudioBackend.h"

#include "audio/PulseCaptureEngine.h"
#include "audio/PulseContext.h"

namespace viruro {

// pulse_ is declared before catalog_, so it exists when the catalog is constructed with it.
PulseAudioBackend::PulseAudioBackend(std::chrono::milliseconds answerTimeout, std::chrono::milliseconds retryInterval)
    : pulse_(std::make_shared<PulseContext>(answerTimeout, retryInterval)), catalog_(pulse_)
{
}

PulseAudioBackend::~PulseAudioBackend() = default;

std::vector<AudioInputDevice> PulseAudioBackend::inputDevices()
{
    return catalog_.inputDevices();
}

bool PulseAudioBackend::serverAnswers()
{
    PulseContext::Lock lock(*pulse_);
    return pulse_->isConnected();
}

void PulseAudioBackend::setStaysConnected(bool staysConnected)
{
    PulseContext::Lock lock(*pulse_);
    pulse_->setStaysConnected(staysConnected);
}

std::optional<std::uint32_t> PulseAudioBackend::defaultInputDeviceID()
{
    return catalog_.defaultInputDeviceID();
}

bool PulseAudioBackend::setNominalSampleRate(double rate, std::uint32_t deviceID)
{
    return catalog_.setNominalSampleRate(rate, deviceID);
}

void PulseAudioBackend::addChangeListener(std::function<void()> handler)
{
    catalog_.addChangeListener(std::move(handler));
}

std::unique_ptr<AudioEngine> PulseAudioBackend::makeEngine(const AudioInputDevice& device)
{
    // The source is opened by its name; one that is gone, or whose index now belongs to
    // another source, is never replaced by the server's choice.
    const auto format = catalog_.sourceFormat(device.uid);
    // If the listing gave the device id 12 but the source with that name now has id 15, no engine
    // is made, and the caller reports the device unavailable.
    if (!format || format->id != device.id)
        return nullptr;
    return std::make_unique<PulseCaptureEngine>(pulse_, catalog_, device.uid, *format);
}

} // namespace viruro

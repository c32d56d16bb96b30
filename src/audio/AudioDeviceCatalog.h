#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <pulse/channelmap.h>

#include <QString>

#include "audio/AudioInputDevice.h"

namespace viruro {

class PulseContext;

// The sound server's capture sources as the program sees them: every source that is not the
// monitor of an output. A source's name is its persistent UID, its description its display
// name. All members run on the main thread.
class AudioDeviceCatalog {
public:
    // What a record stream on one source asks for: the source's channels in its own order (so
    // the server never remixes them) at the capture rate.
    struct SourceFormat {
        std::uint32_t id = 0;
        int channelCount = 0;
        double sampleRate = 0;
        pa_channel_map channelMap{};
    };

    explicit AudioDeviceCatalog(std::shared_ptr<PulseContext> pulse);
    ~AudioDeviceCatalog();
    AudioDeviceCatalog(const AudioDeviceCatalog&) = delete;
    AudioDeviceCatalog& operator=(const AudioDeviceCatalog&) = delete;

    // In the server's order; empty when no server answers.
    std::vector<AudioInputDevice> inputDevices();
    // The server's default source, also when it is a monitor.
    std::optional<std::uint32_t> defaultInputDeviceID();
    // A server resamples for every client and has no device rate a client may write, so the
    // rate is kept as the device's capture rate for the life of the process. Accepts a
    // standard rate from 8 to 192 kHz.
    bool setNominalSampleRate(double rate, std::uint32_t deviceID);
    // `handler` runs on the main thread after sources were added, removed or changed, the
    // server's defaults changed or the connection was lost; a burst of notices runs it once.
    void addChangeListener(std::function<void()> handler);

    // The format a capture of the source named `uid` uses now; nothing when it is gone.
    std::optional<SourceFormat> sourceFormat(const QString& uid);

    // The standard rates every listed source offers: the server resamples to any of them.
    static std::vector<double> availableSampleRates();
    static bool isSettableSampleRate(double rate);

private:
    struct Listeners;

    double captureRate(const QString& uid, double sourceRate) const;

    std::shared_ptr<PulseContext> pulse_;
    std::shared_ptr<Listeners> listeners_;
    std::map<QString, double> captureRates_;
};

} // namespace viruro

#pragma once

#include <cstdint>
#include <vector>

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

namespace viruro {

// One capture device as the sound server lists it.
struct AudioInputDevice {
    // The server's index of the device; valid while the device is present.
    std::uint32_t id = 0;
    // The persistent identifier the settings keep to remember a device.
    QString uid;
    QString name;
    int inputChannels = 1;
    // Hz; 0 when unknown.
    double nominalSampleRate = 0;
    // Hz, ascending.
    std::vector<double> availableSampleRates;

    // A device whose rate changed is a different value with the same id.
    bool operator==(const AudioInputDevice&) const = default;
};

size_t qHash(const AudioInputDevice& device, size_t seed = 0) noexcept;

} // namespace viruro

Q_DECLARE_METATYPE(viruro::AudioInputDevice)

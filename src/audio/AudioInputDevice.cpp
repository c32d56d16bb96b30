#include "audio/AudioInputDevice.h"

namespace viruro {

size_t qHash(const AudioInputDevice& device, size_t seed) noexcept
{
    // Adding 0.0 turns −0.0 into 0.0: equal rates must hash alike.
    seed = qHashMulti(seed, device.id, device.uid, device.name, device.inputChannels,
        device.nominalSampleRate + 0.0);
    for (double rate : device.availableSampleRates)
        seed = qHashMulti(seed, rate + 0.0);
    return seed;
}

} // namespace viruro

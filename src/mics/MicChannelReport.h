#pragma once

#include <string>

#include "common/Uuid.h"

namespace viruro {

// One receiving channel as a receiver client last saw it. Neither stored nor sent.
struct MicChannelReport {
    // The receiver's identifier text, "#" and the channel number counted from 1.
    std::string key;
    // As the client chose it.
    std::string name;
    bool hasSignal = false;
    bool lowSignal = false;
    bool lowBattery = false;

    bool operator==(const MicChannelReport&) const = default;

    // The key of channel `number` (counted from 1) of the receiver `receiver`.
    static std::string channelKey(const Uuid& receiver, int number)
    {
        return receiver.toString() + "#" + std::to_string(number);
    }
};

} // namespace viruro

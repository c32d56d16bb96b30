#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace viruro {

// What the EW-DX receiver client needs of the receivers' SSCv2 state model: channel counts,
// the resources to subscribe per channel, and how one state message of the event stream
// updates the per-channel state. No input or output.
namespace EWDXProtocol {

// Channel indices from a receiver are accepted below this; a receiver has at most four.
inline constexpr int kChannelIndexLimit = 64;

// One receiving channel as the state messages described it so far.
struct ChannelState {
    // Absent until a non-empty name arrives; kept until another replaces it.
    std::optional<std::string> name;
    std::set<std::string> channelWarnings;
    std::set<std::string> transmitterWarnings;
    // True once the channel's warnings have arrived; a channel never heard has no signal.
    bool hasReported = false;

    bool operator==(const ChannelState&) const = default;

    bool hasSignal() const;
    bool lowSignal() const;
    bool lowBattery() const;
};

// By channel index, counted from 0.
using ChannelStates = std::map<int, ChannelState>;

// 4 when the product name contains "4CH" in any case, else 2.
int channelCount(std::string_view product);

// The channel's warnings, its transmitter's warnings, the channel and its signal quality.
std::array<std::string, 4> subscriptionPaths(int channel);

// Applies the data of one stream event to `states` and returns the indices it stored,
// ascending. Anything unusable (not a JSON object, unknown resources, an index that is not
// a decimal integer from 0 to 63) is skipped.
std::set<int> apply(std::string_view message, ChannelStates& states);

} // namespace EWDXProtocol
} // namespace viruro

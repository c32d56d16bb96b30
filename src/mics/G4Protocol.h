#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/Date.h"

namespace viruro {

// The plain-text UDP protocol of ew G4 receivers, as far as watching one needs it: the
// push request, and reading replies into the state of the receiver's single channel.
// No input or output.
namespace G4Protocol {

struct Status {
    // Absent until a non-empty name arrives, and again when an empty one does.
    std::optional<std::string> name;
    std::optional<std::int64_t> rfLevel;
    std::optional<bool> pilot;
    std::optional<std::int64_t> battery;
    // The last "Msg" line's warnings, without "OK".
    std::set<std::string> warnings;
    // When a datagram with a recognised line last arrived.
    std::optional<Date> lastHeard;

    bool operator==(const Status&) const = default;

    bool hasSignal() const;
    bool lowSignal() const;
    bool lowBattery() const;
};

// "Push <timeout> <cycle> <mode>\r": asks the receiver to push its status every `cycle`
// milliseconds for `timeout` seconds; all zero stops it.
std::string push(int timeout, int cycleMilliseconds, int mode);

// Applies the lines of one datagram (ended by CR, LF or ";"). True when a line was
// recognised, and then `lastHeard` becomes `arrival`; otherwise nothing changes.
bool apply(std::string_view text, Status& status, Date arrival);

} // namespace G4Protocol
} // namespace viruro

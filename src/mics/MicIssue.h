#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/Date.h"
#include "common/Json.h"

namespace viruro {

// One microphone problem shown to the user, and sent by a crew primary to its secondaries.
struct MicIssue {
    // The raw values are sent; they also order the kinds, so dropouts sort first.
    enum class Kind : std::uint8_t { dropout = 0, receiverOffline = 1, lowSignal = 2, lowBattery = 3 };

    // A channel key, or the receiver's identifier text alone for a receiver that doesn't respond.
    std::string key;
    // The channel's name, or the receiver's display name.
    std::string name;
    Kind kind = Kind::dropout;
    // When the current episode began.
    Date since;

    // Compared to the exact instant, so an issue that started anew differs from the old one.
    bool operator==(const MicIssue&) const = default;

    // key + "|" + the kind's raw value: one channel can carry several kinds at once.
    std::string id() const;

    // {"key", "name", "kind" (integer), "since" (seconds since 2001-01-01)}.
    Json toJson() const;
    // Throws JsonDecodingError when a member is missing or mistyped or the kind is not 0–3.
    // Other members are ignored.
    static MicIssue fromJson(const Json& json);
};

inline constexpr std::array<MicIssue::Kind, 4> allMicIssueKinds{
    MicIssue::Kind::dropout, MicIssue::Kind::receiverOffline, MicIssue::Kind::lowSignal, MicIssue::Kind::lowBattery};

int rawValue(MicIssue::Kind kind);
// 0 to 3; anything else is no kind.
std::optional<MicIssue::Kind> micIssueKindFromRawValue(std::int64_t raw);
// "Dropout", "Not responding", "Low signal", "Low battery".
std::string_view title(MicIssue::Kind kind);

} // namespace viruro

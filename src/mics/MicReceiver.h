#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/Json.h"
#include "common/Uuid.h"

namespace viruro {

// One wireless-microphone receiver the user added. Its identifier ties together the
// receiver's client, its problem text, its stored password and every one of its channel keys.
struct MicReceiver {
    // The receiver family, which decides the protocol. The raw values are stored.
    enum class Kind { g4, ewdx };

    Uuid id;
    Kind kind = Kind::g4;
    // As the user typed it: an IP address or a host name.
    std::string host;
    // Empty when the user gave none.
    std::string label;

    bool operator==(const MicReceiver&) const = default;

    // The identifier's upper-case text: the key of a whole-receiver issue and the start of
    // every channel key of this receiver.
    std::string key() const { return id.toString(); }

    // {"id", "kind", "host", "label"}, all four always written.
    Json toJson() const;
    // Throws JsonDecodingError when a member is missing or mistyped, the kind is unknown or
    // the id is not a UUID.
    static MicReceiver fromJson(const Json& json);
};

// In the order the add-receiver picker offers them.
inline constexpr std::array<MicReceiver::Kind, 2> allMicReceiverKinds{MicReceiver::Kind::g4, MicReceiver::Kind::ewdx};

// "g4", "ewdx".
std::string_view rawValue(MicReceiver::Kind kind);
// Exact match only.
std::optional<MicReceiver::Kind> micReceiverKindFromRawValue(std::string_view raw);
// "ew G4", "EW-DX".
std::string_view title(MicReceiver::Kind kind);

} // namespace viruro

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/Json.h"
#include "common/Uuid.h"
#include "crew/ChatMessage.h"
#include "crew/CrewRole.h"
#include "crew/MirrorState.h"

namespace viruro {

// One message between crew stations. On the wire it is a JSON object with exactly one
// key, the kind's name, whose object holds the payload (an unlabelled payload under "_0").
struct CrewMessage {
    // Who is at the other end; both sides send it when the connection is ready.
    struct Hello {
        std::string station;
        CrewRole role = CrewRole::standalone;
        bool operator==(const Hello&) const = default;
        static constexpr std::string_view key = "hello";
        Json toJson() const;
        static Hello fromJson(const Json& payload);
    };
    // One measurement interval as a measurements-file frame (primary only).
    struct Interval {
        std::vector<std::uint8_t> frame;
        bool operator==(const Interval&) const = default;
        static constexpr std::string_view key = "interval";
        Json toJson() const;
        static Interval fromJson(const Json& payload);
    };
    // The primary's display snapshot, twice a second.
    struct State {
        MirrorState state;
        bool operator==(const State&) const = default;
        static constexpr std::string_view key = "state";
        Json toJson() const;
        static State fromJson(const Json& payload);
    };
    // One new chat message; the primary relays it.
    struct Chat {
        ChatMessage message;
        bool operator==(const Chat&) const = default;
        static constexpr std::string_view key = "chat";
        Json toJson() const;
        static Chat fromJson(const Json& payload);
    };
    // A station acknowledged the message with that identity; the primary relays it.
    struct Acknowledge {
        Uuid messageID;
        std::string station;
        bool operator==(const Acknowledge&) const = default;
        static constexpr std::string_view key = "acknowledge";
        Json toJson() const;
        static Acknowledge fromJson(const Json& payload);
    };
    // The primary's last chat messages, oldest first, once per new secondary.
    struct History {
        std::vector<ChatMessage> messages;
        bool operator==(const History&) const = default;
        static constexpr std::string_view key = "history";
        Json toJson() const;
        static History fromJson(const Json& payload);
    };
    // The station list: the primary's name first, then the named secondaries.
    struct Roster {
        std::vector<std::string> stations;
        bool operator==(const Roster&) const = default;
        static constexpr std::string_view key = "roster";
        Json toJson() const;
        static Roster fromJson(const Json& payload);
    };

    using Payload = std::variant<Hello, Interval, State, Chat, Acknowledge, History, Roster>;
    Payload payload;

    bool operator==(const CrewMessage&) const = default;

    // The outer key of the message's kind: "hello", "interval", …
    std::string_view kind() const;

    Json toJson() const;
    // Keys that name no kind are ignored; none or more than one kind is a JsonDecodingError
    // "Invalid number of keys found, expected one.", as is any fault in the payload.
    static CrewMessage fromJson(const Json& json);

    // The wire text (CrewJson::text); a non-finite number is a JsonEncodingError.
    std::string encoded() const;
    // Malformed text or a malformed message is a JsonDecodingError.
    static CrewMessage decode(std::string_view text);
};

} // namespace viruro

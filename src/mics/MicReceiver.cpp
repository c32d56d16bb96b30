/*
 * Maps receiver kinds to their stored strings and display titles, and turns a receiver into a
 * four-member JSON object and back, throwing JsonDecodingError on an unknown kind string.
 */
#include "mics/MicReceiver.h"

namespace viruro {

std::string_view rawValue(MicReceiver::Kind kind)
{
    switch (kind) {
    case MicReceiver::Kind::g4:
        return "g4";
    case MicReceiver::Kind::ewdx:
        return "ewdx";
    }
    return "g4";
}

std::optional<MicReceiver::Kind> micReceiverKindFromRawValue(std::string_view raw)
{
    // Every kind's stored string is tried, so a new enumerator parses once rawValue has its case;
    // the match is case-sensitive, so "G4" gives no kind.
    for (MicReceiver::Kind kind : allMicReceiverKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

std::string_view title(MicReceiver::Kind kind)
{
    switch (kind) {
    case MicReceiver::Kind::g4:
        return "ew G4";
    case MicReceiver::Kind::ewdx:
        return "EW-DX";
    }
    return "ew G4";
}

Json MicReceiver::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toString();
    json["kind"] = std::string(rawValue(kind));
    json["host"] = host;
    json["label"] = label;
    return json;
}

MicReceiver MicReceiver::fromJson(const Json& json)
{
    MicReceiver receiver;
    receiver.id = json::asUuid(json::member(json, "id"));
    std::string kind = json::read<std::string>(json, "kind");
    auto parsed = micReceiverKindFromRawValue(kind);
    // Any kind string that is not stored by rawValue, including an empty one, makes the whole
    // entry unreadable.
    if (!parsed)
        throw JsonDecodingError("unknown receiver kind: " + kind);
    receiver.kind = *parsed;
    receiver.host = json::read<std::string>(json, "host");
    receiver.label = json::read<std::string>(json, "label");
    return receiver;
}

} // namespace viruro

/*
 * Turns crew messages to and from their JSON wire form. Each kind writes its own payload object,
 * and the message wraps it under the kind's key. Decoding finds that key among the variant's
 * alternatives and hands the inner object to the matching kind's fromJson. Interval, state, chat,
 * history and roster sit under "_0", while hello and acknowledge use named fields. Every decoding
 * fault ends as a JsonDecodingError, from the json helpers or thrown here.
 */
#include "crew/CrewMessage.h"

#include <optional>
#include <utility>

#include "crew/CrewJson.h"

namespace viruro {

namespace {

const char* const kInvalidKeyCount = "Invalid number of keys found, expected one.";

// The role travels as its raw value string; text that names no role is rejected, and the error
// carries that text.
CrewRole asCrewRole(const Json& value)
{
    auto raw = json::as<std::string>(value);
    auto role = crewRoleFromRawValue(raw);
    if (!role)
        throw JsonDecodingError("not a crew role: " + raw);
    return *role;
}

Json unlabelled(Json value)
{
    Json payload = Json::object();
    payload["_0"] = std::move(value);
    return payload;
}

std::vector<ChatMessage> asChatMessages(const Json& value)
{
    std::vector<ChatMessage> messages;
    for (const Json& element : json::requireArray(value))
        messages.push_back(ChatMessage::fromJson(element));
    return messages;
}

// Reads the payload of whichever kind's key the object holds; exactly one must match.
template <std::size_t... I> CrewMessage::Payload decodePayload(const Json& object, std::index_sequence<I...>)
{
    using Payload = CrewMessage::Payload;
    // Counts the known kind keys present, with one fold term per variant alternative, so unknown
    // keys add nothing. Example: {"chat":{…},"note":1} gives 1 and decodes, while
    // {"chat":{…},"hello":{…}} gives 2 and throws.
    std::size_t matches = ((object.contains(std::variant_alternative_t<I, Payload>::key) ? 1 : 0) + ...);
    if (matches != 1)
        throw JsonDecodingError(kInvalidKeyCount);
    std::optional<Payload> payload;
    // Tried for every alternative in order, but only the one whose key is present fills the
    // payload, and its value must itself be an object.
    auto decode = [&](auto tag) {
        using Kind = typename decltype(tag)::type;
        if (auto it = object.find(Kind::key); it != object.end())
            payload.emplace(Kind::fromJson(json::requireObject(*it)));
    };
    (decode(std::type_identity<std::variant_alternative_t<I, Payload>>{}), ...);
    // Engaged here, since exactly one key matched above.
    return std::move(*payload);
}

} // namespace

Json CrewMessage::Hello::toJson() const
{
    Json json = Json::object();
    json["station"] = station;
    json["role"] = std::string(rawValue(role));
    return json;
}

CrewMessage::Hello CrewMessage::Hello::fromJson(const Json& payload)
{
    return {json::read<std::string>(payload, "station"), asCrewRole(json::member(payload, "role"))};
}

Json CrewMessage::Interval::toJson() const
{
    // The frame bytes go out as base64 text, which asBytes reads back.
    return unlabelled(CrewJson::base64(frame));
}

CrewMessage::Interval CrewMessage::Interval::fromJson(const Json& payload)
{
    return {CrewJson::asBytes(json::member(payload, "_0"))};
}

Json CrewMessage::State::toJson() const
{
    return unlabelled(state.toJson());
}

CrewMessage::State CrewMessage::State::fromJson(const Json& payload)
{
    return {MirrorState::fromJson(json::member(payload, "_0"))};
}

Json CrewMessage::Chat::toJson() const
{
    return unlabelled(message.toJson());
}

CrewMessage::Chat CrewMessage::Chat::fromJson(const Json& payload)
{
    return {ChatMessage::fromJson(json::member(payload, "_0"))};
}

Json CrewMessage::Acknowledge::toJson() const
{
    Json json = Json::object();
    // The identity travels as text and is parsed back with asUuid.
    json["messageID"] = messageID.toString();
    json["station"] = station;
    return json;
}

CrewMessage::Acknowledge CrewMessage::Acknowledge::fromJson(const Json& payload)
{
    return {json::asUuid(json::member(payload, "messageID")), json::read<std::string>(payload, "station")};
}

Json CrewMessage::History::toJson() const
{
    Json array = Json::array();
    for (const ChatMessage& message : messages)
        array.push_back(message.toJson());
    return unlabelled(std::move(array));
}

CrewMessage::History CrewMessage::History::fromJson(const Json& payload)
{
    return {asChatMessages(json::member(payload, "_0"))};
}

Json CrewMessage::Roster::toJson() const
{
    // The names go out as a JSON array of strings; fromJson reads it back element by element and
    // fails on any element that is not a string.
    return unlabelled(Json(stations));
}

CrewMessage::Roster CrewMessage::Roster::fromJson(const Json& payload)
{
    std::vector<std::string> stations;
    for (const Json& station : json::requireArray(json::member(payload, "_0")))
        stations.push_back(json::as<std::string>(station));
    return {std::move(stations)};
}

std::string_view CrewMessage::kind() const
{
    return std::visit([](const auto& value) { return std::decay_t<decltype(value)>::key; }, payload);
}

Json CrewMessage::toJson() const
{
    Json json = Json::object();
    // Writes the single outer key, the kind's name, holding the kind's own payload object.
    std::visit([&](const auto& value) { json[std::string(value.key)] = value.toJson(); }, payload);
    return json;
}

CrewMessage CrewMessage::fromJson(const Json& json)
{
    // Builds the index list over all variant alternatives so decodePayload can check each kind's
    // key.
    return {decodePayload(json::requireObject(json), std::make_index_sequence<std::variant_size_v<Payload>>{})};
}

std::string CrewMessage::encoded() const
{
    return CrewJson::text(toJson());
}

CrewMessage CrewMessage::decode(std::string_view text)
{
    return fromJson(json::parse(text));
}

} // namespace viruro

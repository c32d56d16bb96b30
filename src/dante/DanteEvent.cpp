/*
 * Maps event kinds to their case-name text and back, and converts a dropout-log entry to and from
 * JSON with the kind stored as that text.
 */
#include "dante/DanteEvent.h"

namespace viruro {

std::string_view rawValue(DanteEvent::Kind kind)
{
    switch (kind) {
    case DanteEvent::Kind::droppedOut:
        return "droppedOut";
    case DanteEvent::Kind::returned:
        return "returned";
    }
    // Reached only by a value outside the two cases, which then reads as droppedOut.
    return "droppedOut";
}

std::optional<DanteEvent::Kind> danteEventKindFromRawValue(std::string_view raw)
{
    // Each kind is checked in turn against rawValue, so the two directions cannot disagree.
    for (auto kind : {DanteEvent::Kind::droppedOut, DanteEvent::Kind::returned})
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

Json DanteEvent::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toString();
    json["device"] = device;
    json["kind"] = std::string(rawValue(kind));
    json["date"] = DateText::referenceSeconds(date);
    return json;
}

DanteEvent DanteEvent::fromJson(const Json& json)
{
    DanteEvent event;
    event.id = json::asUuid(json::member(json, "id"));
    event.device = json::read<std::string>(json, "device");
    auto rawKind = json::read<std::string>(json, "kind");
    auto kind = danteEventKindFromRawValue(rawKind);
    // An unknown kind text is rejected, with the text in the message, rather than given a default.
    if (!kind)
        throw JsonDecodingError("Not a Dante event kind: " + rawKind);
    event.kind = *kind;
    event.date = DateText::fromReferenceSeconds(json::read<double>(json, "date"));
    return event;
}

} // namespace viruro

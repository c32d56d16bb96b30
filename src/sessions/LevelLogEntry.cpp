/*
 * Converts one level-log entry to its JSON object and back, using the same three keys both ways
 * and ISO 8601 text for the time.
 */
#include "sessions/LevelLogEntry.h"

namespace viruro {

Json LevelLogEntry::toJson() const
{
    Json json = Json::object();
    json["time"] = DateText::iso8601(time);
    json["leq"] = leq;
    json["maxLevel"] = maxLevel;
    return json;
}

LevelLogEntry LevelLogEntry::fromJson(const Json& json)
{
    LevelLogEntry entry;
    entry.time = json::asIso8601Date(json::member(json, "time"));
    entry.leq = json::read<double>(json, "leq");
    entry.maxLevel = json::read<double>(json, "maxLevel");
    return entry;
}

} // namespace viruro

/*
 * Measures a cue run's duration and converts a record to and from its JSON object, using the same
 * keys in both directions. An absent end is left out when writing. When reading, a missing or null
 * end both mean the cue is still running.
 */
#include "sessions/CueRecord.h"

namespace viruro {

double CueRecord::duration(Date date) const
{
    // An open run is measured to the given date, and a date before start gives a negative
    // duration.
    return (end.value_or(date) - start).count();
}

Json CueRecord::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toString();
    json["cueID"] = cueID;
    json["number"] = number;
    json["name"] = name;
    json["type"] = type;
    json["start"] = DateText::iso8601(start);
    if (end)
        json["end"] = DateText::iso8601(*end);
    json["meterSetting"] = meterSetting;
    json["statistics"] = statistics.toJson();
    return json;
}

CueRecord CueRecord::fromJson(const Json& json)
{
    CueRecord record;
    record.id = json::asUuid(json::member(json, "id"));
    record.cueID = json::read<std::string>(json, "cueID");
    record.number = json::read<std::string>(json, "number");
    record.name = json::read<std::string>(json, "name");
    record.type = json::read<std::string>(json, "type");
    record.start = json::asIso8601Date(json::member(json, "start"));
    auto end = json.find("end");
    // A missing key and JSON null both leave end empty; any other value must be a valid date.
    if (end != json.end() && !end->is_null())
        record.end = json::asIso8601Date(*end);
    record.meterSetting = json::read<std::string>(json, "meterSetting");
    record.statistics = LevelStatistics::fromJson(json::member(json, "statistics"));
    return record;
}

} // namespace viruro

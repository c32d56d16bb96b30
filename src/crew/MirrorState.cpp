/*
 * Converts the primary's display snapshot to and from JSON, one key per field under the field's
 * own name. Nested records go through their own toJson and fromJson by way of two helpers. Writing
 * and reading follow the same field order, and reading fails at the first missing or malformed
 * key.
 */
#include "crew/MirrorState.h"

namespace viruro {

namespace {

// Serialises the records into a JSON array in the vector's order, so display order and
// newest-first order survive the trip.
template <class Record> Json arrayOf(const std::vector<Record>& records)
{
    Json array = Json::array();
    for (const Record& record : records)
        array.push_back(record.toJson());
    return array;
}

// Reads the array under `key`, failing if it is absent or not an array, and decodes each element
// as a Record in order.
template <class Record> std::vector<Record> recordsOf(const Json& object, std::string_view key)
{
    std::vector<Record> records;
    for (const Json& element : json::requireArray(json::member(object, key)))
        records.push_back(Record::fromJson(element));
    return records;
}


} // namespace

std::vector<QLabCue> MirrorState::mirroredCues(
    const std::optional<QLabCue>& timecodeCue, const std::vector<QLabCue>& runningCues)
{
    std::vector<QLabCue> cues;
    // Leaves room for the running cues plus the optional timecode cue. Example: a timecode cue and
    // two running cues give three entries, the timecode cue first.
    cues.reserve(runningCues.size() + 1);
    if (timecodeCue)
        cues.push_back(*timecodeCue);
    cues.insert(cues.end(), runningCues.begin(), runningCues.end());
    return cues;
}

Json MirrorState::toJson() const
{
    Json json = Json::object();
    json["station"] = station;
    json["meterSetting"] = meterSetting;
    json["isCalibrated"] = isCalibrated;
    json["statistics"] = statistics.toJson();
    json["qlabState"] = QLabClient::toJson(qlabState);
    // The workspace is the only optional field; readOptional reads it back.
    json::putOptional(json, "workspace", workspace);
    json["cues"] = arrayOf(cues);
    json["timecodeFallbackRate"] = timecodeFallbackRate;
    json["showsDante"] = showsDante;
    json["danteDevices"] = arrayOf(danteDevices);
    json["danteEvents"] = arrayOf(danteEvents);
    json["showsMics"] = showsMics;
    json["micIssues"] = arrayOf(micIssues);
    json["micNames"] = micNames;
    return json;
}

MirrorState MirrorState::fromJson(const Json& json)
{
    MirrorState state;
    state.station = json::read<std::string>(json, "station");
    state.meterSetting = json::read<std::string>(json, "meterSetting");
    state.isCalibrated = json::read<bool>(json, "isCalibrated");
    state.statistics = LevelStatistics::fromJson(json::member(json, "statistics"));
    state.qlabState = QLabClient::stateFromJson(json::member(json, "qlabState"));
    state.workspace = json::readOptional<std::string>(json, "workspace");
    state.cues = recordsOf<QLabCue>(json, "cues");
    state.timecodeFallbackRate = json::read<std::int64_t>(json, "timecodeFallbackRate");
    state.showsDante = json::read<bool>(json, "showsDante");
    state.danteDevices = recordsOf<DanteDevice>(json, "danteDevices");
    state.danteEvents = recordsOf<DanteEvent>(json, "danteEvents");
    state.showsMics = json::read<bool>(json, "showsMics");
    state.micIssues = recordsOf<MicIssue>(json, "micIssues");
    // Mic names are plain strings, so they are read here rather than through recordsOf.
    for (const Json& name : json::requireArray(json::member(json, "micNames")))
        state.micNames.push_back(json::as<std::string>(name));
    return state;
}

} // namespace viruro

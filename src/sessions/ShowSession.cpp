/*
 * Builds, times and serialises one show session. The constructor starts a fresh record with a new
 * id and no end. duration measures the session against a given time while it is live. toJson and
 * fromJson write and read the same keys, and on both sides end, recordingFolderName and
 * microphoneCorrection are optional.
 */
#include "sessions/ShowSession.h"

#include <utility>

namespace viruro {

// The id comes from Uuid::random on each call; end and microphoneCorrection start absent, and
// statistics, cues and levels are default-constructed.
ShowSession::ShowSession(std::string name, Date start, std::string meterSetting,
    std::optional<std::string> recordingFolderName)
    : id(Uuid::random())
    , name(std::move(name))
    , start(start)
    , meterSetting(std::move(meterSetting))
    , recordingFolderName(std::move(recordingFolderName))
{
}

double ShowSession::duration(Date at) const
{
    // Subtracts start from end, or from `at` while end is absent, so a start later than `at` gives
    // a negative length.
    return (end.value_or(at) - start).count();
}

Json ShowSession::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toString();
    json["name"] = name;
    json["start"] = DateText::iso8601(start);
    // A live session writes no end key, and fromJson reads that back as an absent end.
    if (end)
        json["end"] = DateText::iso8601(*end);
    json["meterSetting"] = meterSetting;
    json["statistics"] = statistics.toJson();
    // The reference is bound to the array just stored under "cues", so the loop fills it in place;
    // levels below work the same way.
    Json& cueList = json["cues"] = Json::array();
    for (const CueRecord& cue : cues)
        cueList.push_back(cue.toJson());
    Json& levelList = json["levels"] = Json::array();
    for (const LevelLogEntry& entry : levels)
        levelList.push_back(entry.toJson());
    json::putOptional(json, "recordingFolderName", recordingFolderName);
    json::putOptional(json, "microphoneCorrection", microphoneCorrection);
    return json;
}

ShowSession ShowSession::fromJson(const Json& json)
{
    ShowSession session;
    session.id = json::asUuid(json::member(json, "id"));
    session.name = json::read<std::string>(json, "name");
    session.start = json::asIso8601Date(json::member(json, "start"));
    // end is the only date that may be missing; when present it must still parse as ISO 8601 like
    // start.
    if (auto end = json::readOptional<std::string>(json, "end"))
        session.end = json::asIso8601Date(*end);
    session.meterSetting = json::read<std::string>(json, "meterSetting");
    session.statistics = LevelStatistics::fromJson(json::member(json, "statistics"));
    // Cues and levels keep the order of the document's arrays.
    for (const Json& cue : json::requireArray(json::member(json, "cues")))
        session.cues.push_back(CueRecord::fromJson(cue));
    for (const Json& entry : json::requireArray(json::member(json, "levels")))
        session.levels.push_back(LevelLogEntry::fromJson(entry));
    session.recordingFolderName = json::readOptional<std::string>(json, "recordingFolderName");
    session.microphoneCorrection = json::readOptional<std::string>(json, "microphoneCorrection");
    return session;
}

} // namespace viruro

// The cue half of QLabProtocol: reading cues and their properties from QLab's answers,
// and collapsing running children into their groups.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "common/NumberText.h"
#include "qlab/QLabProtocol.h"

namespace viruro::QLabProtocol {

namespace {

const Json* member(const Json& object, std::string_view key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> truncatedNumber(const Json* value)
{
    auto number = doubleValue(value);
    if (!number)
        return std::nullopt;
    return NumberText::truncatedInteger(*number);
}

std::string asciiLowercased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

using CuesByID = std::unordered_map<std::string, QLabCue>;
using RunningByID = std::unordered_map<std::string_view, const QLabCue*>;

// The cue that stands for `cue` once running children are folded into their groups.
QLabCue outermostGroup(const QLabCue& cue, const RunningByID& runningByID, const CuesByID& knownCues)
{
    std::unordered_set<std::string> visited{cue.id};
    const QLabCue* outermost = nullptr;
    std::optional<std::string> next = cue.parentID;
    while (next) {
        // A parent chain that comes back on itself ends where it repeats.
        if (!visited.insert(*next).second)
            break;
        const QLabCue* parent = nullptr;
        if (auto running = runningByID.find(*next); running != runningByID.end())
            parent = running->second;
        else if (auto known = knownCues.find(*next); known != knownCues.end())
            parent = &known->second;
        if (parent == nullptr || !parent->isGroup())
            break;
        outermost = parent;
        next = parent->parentID;
    }
    if (outermost == nullptr)
        return cue;
    if (auto running = runningByID.find(outermost->id); running != runningByID.end())
        return *running->second;

    // A group that QLab does not list as running has no timing of its own.
    QLabCue group = *outermost;
    group.isPaused = cue.isPaused;
    group.actionElapsed.reset();
    group.duration.reset();
    group.sampledAt.reset();
    group.startedAt = cue.startedAt;
    return group;
}

// The properties of one answer, each looked up by key (nullptr when absent), applied in
// QLab's order of precedence.
template <class Lookup> void applyFields(Lookup find, QLabCue& cue, Date at)
{
    if (const Json* number = find("number"))
        cue.number = stringValue(number);
    if (const Json* name = find("name"))
        cue.name = stringValue(name);
    if (const Json* type = find("type"); type != nullptr && type->is_string())
        cue.type = type->get<std::string>();
    if (const Json* parent = find("parent"); parent != nullptr && parent->is_string()) {
        // An empty parent never clears a known one.
        if (!parent->get_ref<const std::string&>().empty())
            cue.parentID = parent->get<std::string>();
    }

    if (const Json* startTime = find("startTime")) {
        if (std::string start = stringValue(startTime); !start.empty())
            cue.timecodeStart = std::move(start);
    } else if (cue.isTimecodeCue()) {
        // Without a start property, QLab's display name of a Timecode cue shows its start.
        if (const Json* displayName = find("displayName"); displayName != nullptr && displayName->is_string()) {
            if (auto text = QLabCue::timecodeText(displayName->get_ref<const std::string&>()))
                cue.timecodeStart = std::move(*text);
        }
    }

    if (auto rate = truncatedNumber(find("framerate")))
        cue.timecodeRateIndex = *rate;
    if (auto output = truncatedNumber(find("outputType")))
        cue.timecodeOutputType = *output;
    if (auto paused = boolValue(find("isPaused")))
        cue.isPaused = *paused;
    if (auto elapsed = doubleValue(find("actionElapsed"))) {
        cue.actionElapsed = *elapsed;
        cue.sampledAt = at;
    }
    auto duration = doubleValue(find("currentDuration"));
    if (!duration)
        duration = doubleValue(find("duration"));
    if (duration)
        cue.duration = *duration;
}

} // namespace

bool isListOfObjects(const std::optional<Json>& data)
{
    return data && data->is_array()
        && std::all_of(data->begin(), data->end(), [](const Json& entry) { return entry.is_object(); });
}

std::vector<QLabCue> parseCues(const std::optional<Json>& data, Date now)
{
    std::vector<QLabCue> cues;
    if (!isListOfObjects(data))
        return cues;
    for (const Json& entry : *data) {
        const Json* id = member(entry, "uniqueID");
        if (id == nullptr || !id->is_string())
            continue;
        const Json* type = member(entry, "type");
        std::string typeName = type != nullptr && type->is_string() ? type->get<std::string>() : "";
        if (std::find(ignoredCueTypes.begin(), ignoredCueTypes.end(), typeName) != ignoredCueTypes.end())
            continue;
        cues.push_back(QLabCue{.id = id->get<std::string>(), .number = stringValue(member(entry, "number")),
            .name = stringValue(member(entry, "name")), .type = std::move(typeName), .startedAt = now});
    }
    return cues;
}

std::string stringValue(const Json* value)
{
    if (value == nullptr)
        return "";
    switch (value->type()) {
    case Json::value_t::string:
        return value->get<std::string>();
    case Json::value_t::boolean:
        return value->get<bool>() ? "1" : "0";
    case Json::value_t::number_integer:
        return NumberText::integer(value->get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(value->get<std::uint64_t>());
    case Json::value_t::number_float:
        return NumberText::shortest(value->get<double>());
    default:
        return "";
    }
}

std::optional<double> doubleValue(const Json* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_number()) {
        // Only a finite number is a reading: a cue's JSON form could not carry another.
        double number = value->get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value->is_string())
        return NumberText::parseDouble(value->get<std::string>());
    return std::nullopt;
}

std::optional<bool> boolValue(const Json* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    if (value->is_string()) {
        std::string text = asciiLowercased(value->get<std::string>());
        return text == "1" || text == "true" || text == "yes";
    }
    return std::nullopt;
}

void applyValues(const std::optional<Json>& data, QLabCue& cue, Date at)
{
    if (!data || !data->is_object())
        return;
    applyFields([&](std::string_view key) { return member(*data, key); }, cue, at);
}

bool applyProperty(std::string_view address, const std::optional<Json>& value, QLabCue& cue)
{
    while (address.ends_with('/'))
        address.remove_suffix(1);
    if (address.empty())
        return false;
    std::string_view key = address.substr(address.rfind('/') + 1);
    if (std::find(timecodeValueKeys.begin(), timecodeValueKeys.end(), key) == timecodeValueKeys.end())
        return false;
    // The answer is read as an object holding only this key; it is never copied, since a
    // value from a peer may be nested deeper than a recursive copy can go.
    static const Json null;
    const Json* answer = value ? &*value : &null;
    // None of the timecode properties is timed, so the time of the answer plays no part.
    applyFields([&](std::string_view name) { return name == key ? answer : nullptr; }, cue, Date{});
    return true;
}

std::vector<QLabCue> collapseGroups(const std::vector<QLabCue>& cues, const CuesByID& knownCues)
{
    RunningByID runningByID;
    for (const QLabCue& cue : cues)
        runningByID.emplace(cue.id, &cue); // the first occurrence wins

    std::vector<QLabCue> result;
    std::unordered_map<std::string, std::size_t> positions;
    for (const QLabCue& cue : cues) {
        QLabCue group = outermostGroup(cue, runningByID, knownCues);
        auto [position, inserted] = positions.emplace(group.id, result.size());
        if (inserted) {
            result.push_back(std::move(group));
        } else if (!runningByID.contains(group.id)) {
            QLabCue& entry = result[position->second];
            if (group.startedAt < entry.startedAt)
                entry.startedAt = group.startedAt;
        }
    }
    return result;
}

} // namespace viruro::QLabProtocol

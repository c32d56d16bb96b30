/*
 * Converts issue kinds to and from the integers that are sent and to their display titles, and
 * turns an issue into a JSON object and back. fromJson reads the integer kind through
 * micIssueKindFromRawValue, so an out-of-range number becomes a JsonDecodingError and never an
 * enum value outside the four kinds.
 */
#include "mics/MicIssue.h"

namespace viruro {

int rawValue(MicIssue::Kind kind)
{
    return static_cast<int>(kind);
}

std::optional<MicIssue::Kind> micIssueKindFromRawValue(std::int64_t raw)
{
    // Indexing allMicIssueKinds works because the raw values are 0 to 3 in the array's order: raw
    // 2 gives lowSignal, while -1 or 4 give no kind.
    if (raw < 0 || raw >= static_cast<std::int64_t>(allMicIssueKinds.size()))
        return std::nullopt;
    return allMicIssueKinds[static_cast<std::size_t>(raw)];
}

std::string_view title(MicIssue::Kind kind)
{
    switch (kind) {
    case MicIssue::Kind::dropout:
        return "Dropout";
    case MicIssue::Kind::receiverOffline:
        return "Not responding";
    case MicIssue::Kind::lowSignal:
        return "Low signal";
    case MicIssue::Kind::lowBattery:
        return "Low battery";
    }
    return "Dropout";
}

std::string MicIssue::id() const
{
    return key + "|" + std::to_string(rawValue(kind));
}

Json MicIssue::toJson() const
{
    Json json = Json::object();
    json["key"] = key;
    json["name"] = name;
    json["kind"] = rawValue(kind);
    json["since"] = DateText::referenceSeconds(since);
    return json;
}

MicIssue MicIssue::fromJson(const Json& json)
{
    MicIssue issue;
    issue.key = json::read<std::string>(json, "key");
    issue.name = json::read<std::string>(json, "name");
    auto raw = json::read<std::int64_t>(json, "kind");
    auto kind = micIssueKindFromRawValue(raw);
    if (!kind)
        throw JsonDecodingError("unknown microphone issue kind: " + std::to_string(raw));
    issue.kind = *kind;
    issue.since = DateText::fromReferenceSeconds(json::read<double>(json, "since"));
    return issue;
}

} // namespace viruro

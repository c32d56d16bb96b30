/*
 * Builds the OSC messages sent to QLab and turns the messages it sends back into QLabMessage
 * values. Outgoing addresses are assembled from "/workspace/<id>" plus a suffix, and cue addresses
 * insert "/cue_id/<id>" after that. parse routes on the address: replies go through parseReply,
 * which decodes the first argument as a JSON object, cue start and stop events are read from
 * positional arguments, and update notices are split into slash-separated pieces. connectResult
 * and parseWorkspaces read the replies that drive the link's connection.
 */
#include "qlab/QLabProtocol.h"

namespace viruro::QLabProtocol {

namespace {

std::string workspaceAddress(std::string_view workspace, std::string_view rest)
{
    std::string address = "/workspace/";
    address += workspace;
    address += rest;
    return address;
}

std::string cueAddress(std::string_view workspace, std::string_view cueID, std::string_view rest)
{
    std::string address = workspaceAddress(workspace, "/cue_id/");
    address += cueID;
    address += rest;
    return address;
}

std::vector<std::string_view> pieces(std::string_view address)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    // Empty pieces are skipped, so leading, doubled and trailing slashes add nothing: "/a//b/"
    // gives "a" and "b". The loop runs while start equals the size so that the piece after the
    // last slash is still taken.
    while (start <= address.size()) {
        std::size_t slash = address.find('/', start);
        if (slash == std::string_view::npos)
            slash = address.size();
        if (slash > start)
            result.push_back(address.substr(start, slash - start));
        start = slash + 1;
    }
    return result;
}

// Event arguments as text: numbers in their text form, anything but text as "".
std::string argumentText(const OSCArgument& argument)
{
    if (argument.kind() == OSCArgument::Kind::int32 || argument.kind() == OSCArgument::Kind::float32
        || argument.kind() == OSCArgument::Kind::string)
        return argument.stringValue().value_or("");
    return "";
}

std::optional<QLabMessage> parseCueEvent(const OSCMessage& message, bool started, Date now)
{
    // Both events need four arguments, even a stop that reads only the id: 0 is the number, 1 the
    // name, 2 the id and 3 the type. An event without an id is dropped.
    if (message.arguments.size() < 4)
        return std::nullopt;
    std::string id = argumentText(message.arguments[2]);
    if (id.empty())
        return std::nullopt;
    if (!started)
        return QLabMessage{QLabMessage::CueStopped{std::move(id)}};
    QLabCue cue{.id = std::move(id), .number = argumentText(message.arguments[0]),
        .name = argumentText(message.arguments[1]), .type = argumentText(message.arguments[3]), .startedAt = now};
    return QLabMessage{QLabMessage::CueStarted{std::move(cue)}};
}

std::optional<QLabMessage> parseUpdateNotice(std::string_view address)
{
    // Pieces 0 and 1 are "update" and "workspace", so piece 2 is the workspace:
    // "/update/workspace/W/cue_id/C" gives five pieces and a CueUpdated for W and C.
    auto parts = pieces(address);
    if (parts.size() < 3)
        return std::nullopt;
    std::string workspace(parts[2]);
    if (parts.size() == 3)
        return QLabMessage{QLabMessage::WorkspaceUpdated{std::move(workspace)}};
    if (parts[3] == "cue_id") {
        if (parts.size() < 5)
            return std::nullopt;
        return QLabMessage{QLabMessage::CueUpdated{std::move(workspace), std::string(parts[4])}};
    }
    // Any pieces may stand between "cueList" and the final "playbackPosition".
    if (parts[3] == "cueList" && parts.back() == "playbackPosition")
        return QLabMessage{QLabMessage::PlaybackPositionChanged{std::move(workspace)}};
    if (parts[3] == "disconnect")
        return QLabMessage{QLabMessage::Disconnect{std::move(workspace)}};
    return std::nullopt;
}

} // namespace

OSCMessage workspaces()
{
    return {"/workspaces", {}};
}

OSCMessage connect(std::string_view workspace, std::string_view passcode)
{
    OSCMessage message{workspaceAddress(workspace, "/connect"), {}};
    // An empty passcode sends no argument at all rather than an empty one.
    if (!passcode.empty())
        message.arguments.push_back(OSCArgument::string(std::string(passcode)));
    return message;
}

OSCMessage subscribeToUpdates()
{
    return {"/updates", {OSCArgument::int32(1)}};
}

OSCMessage listen(std::string_view workspace, std::string_view event)
{
    return {workspaceAddress(workspace, "/listen/") + std::string(event), {}};
}

OSCMessage runningCues(std::string_view workspace)
{
    return {workspaceAddress(workspace, "/runningOrPausedCues/shallow"), {}};
}

OSCMessage cueValues(std::string_view workspace, std::string_view cueID, std::span<const std::string_view> keys)
{
    // Starts as an empty array so that a key list that cannot be written still sends valid JSON.
    std::string keyList = "[]";
    try {
        Json array = Json::array();
        for (std::string_view key : keys)
            array.push_back(key);
        keyList = json::dump(array);
    } catch (const std::exception&) {
        // A key that is not valid text cannot be written; QLab then answers with nothing.
    }
    return {cueAddress(workspace, cueID, "/valuesForKeys"), {OSCArgument::string(std::move(keyList))}};
}

OSCMessage cueProperty(std::string_view workspace, std::string_view cueID, std::string_view key)
{
    return {cueAddress(workspace, cueID, "/") + std::string(key), {}};
}

OSCMessage thump(std::string_view workspace)
{
    return {workspaceAddress(workspace, "/thump"), {}};
}

OSCMessage disconnect(std::string_view workspace)
{
    return {workspaceAddress(workspace, "/disconnect"), {}};
}

std::optional<QLabMessage> parse(const OSCMessage& message, Date now)
{
    const std::string& address = message.address;
    // A "/reply/" message that fails to read gives nothing instead of being tried as an event or
    // notice.
    if (address.starts_with("/reply/")) {
        if (auto reply = parseReply(message))
            return QLabMessage{std::move(*reply)};
        return std::nullopt;
    }
    if (address == "/qlab/event/workspace/cue/start")
        return parseCueEvent(message, true, now);
    if (address == "/qlab/event/workspace/cue/stop")
        return parseCueEvent(message, false, now);
    if (address.starts_with("/update/workspace/"))
        return parseUpdateNotice(address);
    return std::nullopt;
}

std::optional<QLabReply> parseReply(const OSCMessage& message)
{
    if (message.arguments.empty())
        return std::nullopt;
    auto text = message.arguments.front().stringValue();
    if (!text)
        return std::nullopt;
    Json object;
    try {
        object = json::parse(*text);
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
    if (!object.is_object())
        return std::nullopt;

    QLabReply reply;
    auto address = object.find("address");
    if (address != object.end() && address->is_string()) {
        reply.address = address->get<std::string>();
    } else {
        static constexpr std::size_t replyPrefix = std::string_view("/reply").size();
        reply.address = message.address.size() > replyPrefix ? message.address.substr(replyPrefix) : "";
    }
    auto workspace = object.find("workspace_id");
    if (workspace != object.end() && workspace->is_string())
        reply.workspaceID = workspace->get<std::string>();
    auto status = object.find("status");
    // A missing or non-text status counts as "ok".
    reply.status = status != object.end() && status->is_string() ? status->get<std::string>() : "ok";
    auto data = object.find("data");
    // Moved, never copied: copying a deeply nested value from a peer would recurse without bound.
    if (data != object.end())
        reply.data = std::move(*data);
    return reply;
}

std::vector<QLabWorkspace> parseWorkspaces(const std::optional<Json>& data)
{
    std::vector<QLabWorkspace> result;
    // A garbled list gives no workspaces; a missing or non-text display name becomes "Untitled
    // Workspace".
    if (!isListOfObjects(data))
        return result;
    for (const Json& entry : *data) {
        auto id = entry.find("uniqueID");
        if (id == entry.end() || !id->is_string())
            continue;
        auto name = entry.find("displayName");
        result.push_back({id->get<std::string>(),
            name != entry.end() && name->is_string() ? name->get<std::string>() : "Untitled Workspace"});
    }
    return result;
}

std::optional<std::string> cueIDFromAddress(std::string_view address)
{
    auto parts = pieces(address);
    // Only the first "cue_id" counts: "/workspace/W/cue_id/C/name" gives "C", and a "cue_id" that
    // ends the address gives nothing even if another follows nowhere.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "cue_id") {
            if (i + 1 < parts.size())
                return std::string(parts[i + 1]);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

ConnectResult connectResult(const QLabReply& reply)
{
    // Text data is the answer; otherwise the status is. Any answer beginning "ok" connects,
    // "badpass" data or a "denied" status asks for a passcode, and every other answer, errors
    // included, means no workspace.
    std::string answer = reply.data && reply.data->is_string() ? reply.data->get<std::string>() : reply.status;
    if (answer.starts_with("ok"))
        return ConnectResult::connected;
    if (answer == "badpass" || reply.status == "denied")
        return ConnectResult::passcodeRequired;
    return ConnectResult::noWorkspace;
}

} // namespace viruro::QLabProtocol

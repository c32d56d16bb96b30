/*
 * Checks the QLabProtocol layer that builds outgoing OSC requests and sorts incoming OSC messages
 * into replies, cue events and update notices. A reply carries its JSON as one text argument under
 * a "/reply" address. parse wraps the reply in a QLabMessage, while parseReply returns the
 * QLabReply directly. connectResult, parseWorkspaces and cueIDFromAddress then interpret what was
 * read. A fixed time, now, is passed to parse so that started cues compare equal.
 */
#include <gtest/gtest.h>

#include "qlab/QLabProtocol.h"

using namespace viruro;
namespace P = viruro::QLabProtocol;

namespace {

// parse stamps cue-start events with this time as startedAt.
const Date now = DateText::fromReferenceSeconds(790'000'000);

// A reply message has one string argument holding the JSON text.
OSCMessage reply(std::string address, std::string json)
{
    return {std::move(address), {OSCArgument::string(std::move(json))}};
}

// Returns nothing when parse rejects the message, and records a failure when parse accepts it as
// anything other than a QLabReply.
std::optional<QLabReply> parsedReply(std::string address, std::string json)
{
    auto message = P::parse(reply(std::move(address), std::move(json)), now);
    if (!message)
        return std::nullopt;
    const auto* parsed = std::get_if<QLabReply>(&message->value);
    EXPECT_NE(parsed, nullptr);
    return parsed ? std::optional<QLabReply>(*parsed) : std::nullopt;
}

OSCMessage event(std::string address, std::vector<OSCArgument> arguments)
{
    return {std::move(address), std::move(arguments)};
}

std::vector<OSCArgument> strings(std::initializer_list<const char*> texts)
{
    std::vector<OSCArgument> arguments;
    for (const char* text : texts)
        arguments.push_back(OSCArgument::string(text));
    return arguments;
}

} // namespace

TEST(QLabProtocol, BuildsEveryRequest)
{
    struct Case {
        OSCMessage message;
        const char* address;
        std::vector<OSCArgument> arguments;
    };
    // Each case pairs a built message with its exact address and arguments. An empty passcode
    // sends no argument, and /updates sends int32 1. valuesForKeys sends its keys as one JSON
    // array string in the order given, and an empty key list sends "[]".
    const Case cases[] = {
        {P::workspaces(), "/workspaces", {}},
        {P::connect("W", ""), "/workspace/W/connect", {}},
        {P::connect("W", "1234"), "/workspace/W/connect", {OSCArgument::string("1234")}},
        {P::subscribeToUpdates(), "/updates", {OSCArgument::int32(1)}},
        {P::listen("W", "cue/start"), "/workspace/W/listen/cue/start", {}},
        {P::listen("W", "cue/stop"), "/workspace/W/listen/cue/stop", {}},
        {P::runningCues("W"), "/workspace/W/runningOrPausedCues/shallow", {}},
        {P::cueValues("W", "C", P::parentValueKeys), "/workspace/W/cue_id/C/valuesForKeys",
            {OSCArgument::string(R"(["number","name","type","parent"])")}},
        {P::cueValues("W", "C", P::cueValueKeys), "/workspace/W/cue_id/C/valuesForKeys",
            {OSCArgument::string(
                R"(["number","name","type","parent","isPaused","actionElapsed","currentDuration","duration"])")}},
        {P::cueValues("W", "C", {}), "/workspace/W/cue_id/C/valuesForKeys", {OSCArgument::string("[]")}},
        {P::cueProperty("W", "C", "framerate"), "/workspace/W/cue_id/C/framerate", {}},
        {P::thump("W"), "/workspace/W/thump", {}},
        {P::disconnect("W"), "/workspace/W/disconnect", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(c.message.address, c.address);
        EXPECT_EQ(c.message.arguments, c.arguments);
    }
    // A key that is not valid UTF-8 cannot be written as JSON.
    const std::string_view badKey[] = {"\xff"};
    // With its only key not valid UTF-8, the argument is the empty array text.
    EXPECT_EQ(P::cueValues("W", "C", badKey).arguments, std::vector<OSCArgument>{OSCArgument::string("[]")});
}

TEST(QLabProtocol, ReadsReplies)
{
    // The "/reply" prefix is stripped from the OSC address, and status "ok" makes isOK true.
    auto connected = parsedReply("/reply/workspace/W/connect", R"({"status":"ok","data":"ok"})");
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->address, "/workspace/W/connect");
    EXPECT_EQ(connected->status, "ok");
    EXPECT_EQ(connected->data, Json("ok"));
    EXPECT_TRUE(connected->isOK());

    // Without address or status in the JSON, the stripped OSC address is used and status defaults
    // to "ok". A numeric workspace_id is not read, and data stays absent.
    auto bare = parsedReply("/reply/workspaces", R"({"workspace_id":7})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->address, "/workspaces");
    EXPECT_EQ(bare->status, "ok");
    EXPECT_EQ(bare->workspaceID, std::nullopt);
    EXPECT_EQ(bare->data, std::nullopt);

    // An address inside the JSON overrides the OSC address, and any status other than "ok" makes
    // isOK false.
    auto full = parsedReply("/reply/x",
        R"({"address":"/workspace/W/cue_id/C/valuesForKeys","workspace_id":"W","status":"denied","data":null})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->address, "/workspace/W/cue_id/C/valuesForKeys");
    EXPECT_EQ(full->workspaceID, "W");
    EXPECT_FALSE(full->isOK());
    EXPECT_EQ(full->data, Json(nullptr)); // null is kept, not absent

    // A number as the first argument is read through its text.
    auto number = P::parseReply({"/reply/x", {OSCArgument::int32(5)}});
    EXPECT_FALSE(number); // 5 is JSON, but not an object

    // Arrays, text that is not JSON, and truncated objects are all rejected.
    EXPECT_FALSE(parsedReply("/reply/x", "[1,2]"));
    EXPECT_FALSE(parsedReply("/reply/x", "not json"));
    EXPECT_FALSE(parsedReply("/reply/x", R"({"status":"ok")"));
    // A blob argument is not read as text, and a message with no arguments is rejected.
    EXPECT_FALSE(P::parse({"/reply/x", {OSCArgument::blob({'{', '}'})}}, now));
    EXPECT_FALSE(P::parse({"/reply/x", {}}, now));
}

TEST(QLabProtocol, DeeplyNestedReplyDataIsMovedNotCopied)
{
    const std::size_t depth = 200'000;
    // The data is 200,000 empty arrays nested inside one another.
    std::string json = R"({"data":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    auto parsed = P::parseReply(reply("/reply/workspace/W/runningOrPausedCues/shallow", json));
    ASSERT_TRUE(parsed);
    // The outer array's only element is an array, not an object, so no cues are read.
    EXPECT_TRUE(P::parseCues(parsed->data, now).empty());
    QLabCue cue{.id = "C", .startedAt = now};
    // startTime is a key applyProperty handles, so it returns true, but an array sets no start.
    EXPECT_TRUE(P::applyProperty("/workspace/W/cue_id/C/startTime", parsed->data, cue));
    EXPECT_EQ(cue.timecodeStart, std::nullopt);
}

TEST(QLabProtocol, ConnectRule)
{
    struct Case {
        const char* json;
        P::ConnectResult result;
    };
    // Data text "ok", or text starting with "ok:", means connected, and "badpass" asks for a
    // passcode whatever the status. Status "denied" also asks for one. Data "no" means no
    // workspace. When data is not text, status "ok" connects and "error" means no workspace.
    const Case cases[] = {
        {R"({"status":"ok","data":"ok"})", P::ConnectResult::connected},
        {R"({"status":"ok","data":"ok:view|edit|control"})", P::ConnectResult::connected},
        {R"({"status":"ok","data":"badpass"})", P::ConnectResult::passcodeRequired},
        {R"({"status":"error","data":"badpass"})", P::ConnectResult::passcodeRequired},
        {R"({"status":"denied"})", P::ConnectResult::passcodeRequired},
        {R"({"status":"ok","data":"no"})", P::ConnectResult::noWorkspace},
        {R"({"status":"ok","data":1})", P::ConnectResult::connected}, // not text: the status decides
        {R"({"status":"error"})", P::ConnectResult::noWorkspace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = P::parseReply(reply("/reply/workspace/W/connect", c.json));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(P::connectResult(*parsed), c.result);
    }
}

TEST(QLabProtocol, ReadsCueEvents)
{
    // The start arguments are, in order, number, name, id and type.
    auto started = P::parse(event("/qlab/event/workspace/cue/start", strings({"1", "Preshow", "C", "Audio"})), now);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->value, (QLabMessage{QLabMessage::CueStarted{QLabCue{
                                  .id = "C", .number = "1", .name = "Preshow", .type = "Audio", .startedAt = now}}})
                                  .value);

    // Non-string arguments are read through their text: int32 12 gives "12", null gives "", and
    // float32 2.0 gives "2.0". The fifth argument is ignored.
    auto numbered = P::parse(event("/qlab/event/workspace/cue/start",
                                 {OSCArgument::int32(12), OSCArgument::null(), OSCArgument::string("C"),
                                     OSCArgument::float32(2.0f), OSCArgument::string("extra")}),
        now);
    ASSERT_TRUE(numbered);
    const auto& cue = std::get<QLabMessage::CueStarted>(numbered->value).cue;
    EXPECT_EQ(cue.number, "12");
    EXPECT_EQ(cue.name, "");
    EXPECT_EQ(cue.type, "2.0");

    // Stop keeps only the id from the same four arguments.
    auto stopped = P::parse(event("/qlab/event/workspace/cue/stop", strings({"1", "Preshow", "C", "Audio"})), now);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->value, QLabMessage{QLabMessage::CueStopped{"C"}}.value);

    // An empty id, fewer than four arguments, a boolean in the id slot, and event names other than
    // start and stop are all rejected.
    EXPECT_FALSE(P::parse(event("/qlab/event/workspace/cue/start", strings({"1", "Preshow", "", "Audio"})), now));
    EXPECT_FALSE(P::parse(event("/qlab/event/workspace/cue/stop", strings({"1", "Preshow", "C"})), now));
    EXPECT_FALSE(P::parse(event("/qlab/event/workspace/cue/start",
                              {OSCArgument::string("1"), OSCArgument::string("n"), OSCArgument::boolean(true),
                                  OSCArgument::string("Audio")}),
        now));
    EXPECT_FALSE(P::parse(event("/qlab/event/workspace/cue/pause", strings({"1", "Preshow", "C", "Audio"})), now));
}

TEST(QLabProtocol, ReadsUpdateNotices)
{
    struct Case {
        const char* address;
        std::optional<QLabMessage> message;
    };
    // A workspace address, with or without a trailing slash, is a workspace update. cue_id
    // followed by an id is a cue update whatever follows, and cueList/L/playbackPosition and
    // disconnect have messages of their own. Any other path under a workspace, a missing workspace
    // id, "workspaces", or a foreign prefix gives nothing.
    const Case cases[] = {
        {"/update/workspace/W", QLabMessage{QLabMessage::WorkspaceUpdated{"W"}}},
        {"/update/workspace/W/", QLabMessage{QLabMessage::WorkspaceUpdated{"W"}}},
        {"/update/workspace/W/cue_id/C", QLabMessage{QLabMessage::CueUpdated{"W", "C"}}},
        {"/update/workspace/W/cue_id/C/more", QLabMessage{QLabMessage::CueUpdated{"W", "C"}}},
        {"/update/workspace/W/cueList/L/playbackPosition", QLabMessage{QLabMessage::PlaybackPositionChanged{"W"}}},
        {"/update/workspace/W/disconnect", QLabMessage{QLabMessage::Disconnect{"W"}}},
        {"/update/workspace/W/cueList/L", std::nullopt},
        {"/update/workspace/W/cue_id", std::nullopt},
        {"/update/workspace/W/settings", std::nullopt},
        {"/update/workspace/", std::nullopt},
        {"/update/workspaces/W", std::nullopt},
        {"/somewhere/else", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Update notices are recognised by address alone; no arguments are needed.
        EXPECT_EQ(P::parse({c.address, {}}, now), c.message);
    }
}

TEST(QLabProtocol, ReadsTheWorkspaceList)
{
    // Entries without a string uniqueID are dropped, and a missing or non-string displayName
    // becomes "Untitled Workspace".
    auto list = json::parse(R"([{"uniqueID":"A","displayName":"Show"},{"displayName":"B"},{"uniqueID":"C"},)"
                            R"({"uniqueID":4,"displayName":"D"},{"uniqueID":"E","displayName":5}])");
    EXPECT_EQ(P::parseWorkspaces(list), (std::vector<QLabWorkspace>{
                                            {"A", "Show"}, {"C", "Untitled Workspace"}, {"E", "Untitled Workspace"}}));
    // Absent input, an object, or an array holding any non-object gives an empty list.
    EXPECT_TRUE(P::parseWorkspaces(std::nullopt).empty());
    EXPECT_TRUE(P::parseWorkspaces(json::parse(R"({"uniqueID":"A"})")).empty());
    EXPECT_TRUE(P::parseWorkspaces(json::parse(R"([{"uniqueID":"A"},"B"])")).empty());
}

TEST(QLabProtocol, CueIDFromAddress)
{
    // The id is the segment right after the first "cue_id", and empty segments from doubled
    // slashes are skipped. With no id after it, or no "cue_id" at all, there is no result.
    EXPECT_EQ(P::cueIDFromAddress("/workspace/W/cue_id/C/valuesForKeys"), "C");
    EXPECT_EQ(P::cueIDFromAddress("//workspace//W//cue_id//C"), "C");
    EXPECT_EQ(P::cueIDFromAddress("/workspace/W/cue_id/C/cue_id/D"), "C");
    EXPECT_EQ(P::cueIDFromAddress("/workspace/W/cue_id/"), std::nullopt);
    EXPECT_EQ(P::cueIDFromAddress("/workspace/W/cue/C"), std::nullopt);
}

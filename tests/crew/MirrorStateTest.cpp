/*
 * Checks how a MirrorState snapshot travels in a CrewMessage State payload. stateJson encodes the
 * snapshot and returns the JSON under state/_0; decodeState wraps JSON back in the same place and
 * decodes it, so a test can edit the wire form between the two. fullSnapshot fills one of every
 * nested record, so each field's encoding is used. The tests cover key names and order, the
 * optional workspace, whole-message failure on a bad nested field, non-finite numbers,
 * order-sensitive equality and the cue order from mirroredCues.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "crew/CrewMessage.h"
#include "crew/MirrorState.h"
#include "TestDates.h"

using namespace viruro;

namespace {

// Every cue gets the same number, name and start time, so cues built here differ only by id and
// type.
QLabCue cue(std::string id, std::string type)
{
    QLabCue result;
    result.id = std::move(id);
    result.number = "1";
    result.name = "Opening";
    result.type = std::move(type);
    result.startedAt = test::at(0.25);
    return result;
}

// A snapshot with one of every nested record.
MirrorState fullSnapshot()
{
    MirrorState state;
    state.station = "FOH";
    state.meterSetting = "A / Fast";
    state.isCalibrated = true;
    state.statistics = {1.5e-3, 48000, 1.0, 2.5e-4, 96.5};
    state.qlabState = QLabClient::State::connected;
    state.workspace = "Main Show";
    QLabCue timecode = cue("TC", "Timecode");
    timecode.timecodeStart = "01:00:00:00";
    timecode.timecodeRateIndex = 1;
    state.cues = {timecode, cue("A", "Audio")};
    state.timecodeFallbackRate = 7;
    state.showsDante = true;
    DanteDevice device;
    device.id = "Stage-Box-2";
    device.model = "DX168";
    device.isOnline = false;
    device.firstSeen = test::at(1);
    device.lastChange = test::at(2.5);
    state.danteDevices = {device};
    state.danteEvents = {{*Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E"), "Stage-Box-2", DanteEvent::Kind::droppedOut, test::at(2.5)}};
    state.showsMics = true;
    state.micIssues = {{"E621E1F8-C36C-495A-93FC-0C247A3E6E5F#1", "Lead vocal", MicIssue::Kind::lowBattery, test::at(3)}};
    state.micNames = {"Lead vocal", "Harmony"};
    return state;
}

Json stateJson(const MirrorState& state)
{
    // Goes through the full message encoder and parses the result, so the test sees the same JSON
    // that is sent.
    return Json::parse(CrewMessage{CrewMessage::State{state}}.encoded())["state"]["_0"];
}

MirrorState decodeState(const Json& snapshot)
{
    Json message = Json::object();
    message["state"]["_0"] = snapshot;
    // std::get throws if decode returned another kind.
    return std::get<CrewMessage::State>(CrewMessage::decode(message.dump()).payload).state;
}

} // namespace

TEST(MirrorState, TravelsWithEveryFieldUnderItsOwnKey)
{
    MirrorState state = fullSnapshot();
    Json json = stateJson(state);
    // Collects keys in iteration order, so the comparison fixes both which keys appear and their
    // order.
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"station", "meterSetting", "isCalibrated", "statistics", "qlabState",
                        "workspace", "cues", "timecodeFallbackRate", "showsDante", "danteDevices", "danteEvents",
                        "showsMics", "micIssues", "micNames"}));
    // The QLab state is written by name; the fallback rate is a plain integer.
    EXPECT_EQ(json["qlabState"], "connected");
    EXPECT_EQ(json["timecodeFallbackRate"], 7);
    EXPECT_EQ(decodeState(json), state);

    // Without a workspace the key is left out; a null one reads as absent too.
    state.workspace.reset();
    json = stateJson(state);
    EXPECT_FALSE(json.contains("workspace"));
    EXPECT_EQ(decodeState(json), state);
    // An explicit null workspace reads back as absent, just like a missing key.
    json["workspace"] = nullptr;
    EXPECT_EQ(decodeState(json), state);

    // Empty lists everywhere are a valid snapshot, and any integer is a fallback rate.
    MirrorState empty;
    empty.timecodeFallbackRate = 9;
    EXPECT_EQ(decodeState(stateJson(empty)), empty);
}

TEST(MirrorState, AFaultAnywhereFailsTheWholeMessage)
{
    struct Case {
        const char* what;
        void (*spoil)(Json&);
    };
    // Each case spoils one field, some inside list elements, and any one of them must make
    // decoding of the whole snapshot throw.
    const Case cases[] = {
        {"no dante events", [](Json& j) { j.erase("danteEvents"); }},
        {"null station", [](Json& j) { j["station"] = nullptr; }},
        {"unknown QLab state", [](Json& j) { j["qlabState"] = "sleeping"; }},
        {"fractional fallback rate", [](Json& j) { j["timecodeFallbackRate"] = 1.5; }},
        {"calibration flag as a number", [](Json& j) { j["isCalibrated"] = 1; }},
        {"statistics without energy", [](Json& j) { j["statistics"].erase("energy"); }},
        {"cue without a start", [](Json& j) { j["cues"][0].erase("startedAt"); }},
        {"device without its online flag", [](Json& j) { j["danteDevices"][0].erase("isOnline"); }},
        {"event of an unknown kind", [](Json& j) { j["danteEvents"][0]["kind"] = "gone"; }},
        {"issue of kind 4", [](Json& j) { j["micIssues"][0]["kind"] = 4; }},
        {"a microphone name that is no text", [](Json& j) { j["micNames"][1] = 2; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh snapshot, so the spoils never pile up.
        Json json = stateJson(fullSnapshot());
        c.spoil(json);
        EXPECT_THROW(decodeState(json), JsonDecodingError) << c.what;
    }
}

TEST(MirrorState, CannotBeWrittenWithANonFiniteNumber)
{
    MirrorState state = fullSnapshot();
    // Infinity in the statistics and NaN in a cue each stop encoding.
    state.statistics.maxLevel = INFINITY;
    EXPECT_THROW(CrewMessage{CrewMessage::State{state}}.encoded(), JsonEncodingError);
    state = fullSnapshot();
    state.cues[1].actionElapsed = NAN;
    EXPECT_THROW(CrewMessage{CrewMessage::State{state}}.encoded(), JsonEncodingError);
}

TEST(MirrorState, SnapshotsWithMicrophoneNamesInAnotherOrderDiffer)
{
    MirrorState reordered = fullSnapshot();
    // micNames compare as an ordered list, so swapping two names makes the snapshots unequal.
    std::swap(reordered.micNames[0], reordered.micNames[1]);
    EXPECT_NE(reordered, fullSnapshot());
}

TEST(MirrorState, TheTimecodeCueComesFirst)
{
    QLabCue timecode = cue("TC", "Timecode");
    std::vector<QLabCue> running = {cue("B", "Audio"), cue("A", "Video")};
    // The timecode cue goes first, and the running cues keep their given order, B before A rather
    // than sorted by id.
    auto cues = MirrorState::mirroredCues(timecode, running);
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0].id, "TC");
    EXPECT_EQ(cues[1].id, "B");
    EXPECT_EQ(cues[2].id, "A");
    // Without a timecode cue the running list comes back unchanged.
    EXPECT_EQ(MirrorState::mirroredCues(std::nullopt, running), running);
}

/*
 * Checks how a ShowSession becomes a JSON document and back: the exact compact text, a round trip
 * through text, optional fields left out when absent, reading that tolerates whole-second dates,
 * lower-case ids and unknown keys, and a JsonDecodingError for malformed documents. fullSession
 * sets every field, and each test starts from a fresh copy, so spoiling one document never leaks
 * into another. The last test checks averageLeq, maximumLevel and duration.
 */
#include <gtest/gtest.h>

#include "TestDates.h"
#include "sessions/ShowSession.h"

using namespace viruro;
using viruro::test::utc;

namespace {

// Every optional is set, with one cue and one level entry, so the document written from it holds
// every key the reader knows.
ShowSession fullSession()
{
    ShowSession session("Show – 14 Dec", utc("2026-12-14T18:30:05.250Z"), "A / Fast", "2026-12-14T18-30-05");
    session.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    session.end = utc("2026-12-14T21:00:00Z");
    session.microphoneCorrection = "MK 4.txt";
    session.statistics = LevelStatistics{2.5, 96000, 2.0, 4.0, 91.5};
    CueRecord cue;
    cue.id = *Uuid::parse("0A1B2C3D-0000-4000-8000-00000000000F");
    cue.cueID = "q-1";
    cue.number = "1";
    cue.name = "Overture";
    cue.type = "Audio";
    cue.start = utc("2026-12-14T18:31:00.125Z");
    cue.end = utc("2026-12-14T18:32:00Z");
    cue.meterSetting = "A / Fast";
    cue.statistics = LevelStatistics{1.0, 48000, 1.0, 2.0, 88.0};
    session.cues.push_back(cue);
    session.levels.push_back(LevelLogEntry{utc("2026-12-14T18:30:06.5Z"), 72.25, 80.5});
    return session;
}

} // namespace

TEST(ShowSession, DocumentIsCompactWithFixedKeysAndMillisecondDates)
{
    // Integral doubles keep a decimal point (2.0, not 2), and a whole-second end is written with
    // .000, so dates always carry three fractional digits.
    EXPECT_EQ(json::dump(fullSession().toJson()),
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Show – 14 Dec","start":"2026-12-14T18:30:05.250Z",)"
        R"("end":"2026-12-14T21:00:00.000Z","meterSetting":"A / Fast",)"
        R"("statistics":{"energy":2.5,"sampleCount":96000,"duration":2.0,"peakPower":4.0,"maxLevel":91.5},)"
        R"("cues":[{"id":"0A1B2C3D-0000-4000-8000-00000000000F","cueID":"q-1","number":"1","name":"Overture",)"
        R"("type":"Audio","start":"2026-12-14T18:31:00.125Z","end":"2026-12-14T18:32:00.000Z","meterSetting":"A / Fast",)"
        R"("statistics":{"energy":1.0,"sampleCount":48000,"duration":1.0,"peakPower":2.0,"maxLevel":88.0}}],)"
        R"("levels":[{"time":"2026-12-14T18:30:06.500Z","leq":72.25,"maxLevel":80.5}],)"
        R"("recordingFolderName":"2026-12-14T18-30-05","microphoneCorrection":"MK 4.txt"})");
}

TEST(ShowSession, RoundTripsThroughItsDocument)
{
    ShowSession session = fullSession();
    EXPECT_EQ(ShowSession::fromJson(json::parse(json::dump(session.toJson()))), session);
}

TEST(ShowSession, AbsentOptionalsAreLeftOut)
{
    ShowSession session("Rehearsal", utc("2026-12-14T18:30:05Z"), "C / Slow", std::nullopt);
    Json document = session.toJson();
    for (const char* key : {"end", "recordingFolderName", "microphoneCorrection"})
        EXPECT_FALSE(document.contains(key)) << key;
    // Default statistics hold zeros and no maxLevel key, so maxLevel is left out like the other
    // absent optionals.
    EXPECT_EQ(document["statistics"].dump(), R"({"energy":0.0,"sampleCount":0,"duration":0.0,"peakPower":0.0})");
    EXPECT_EQ(ShowSession::fromJson(document), session);
}

TEST(ShowSession, ReadingAcceptsWholeSecondsLowerCaseIdsAndUnknownKeys)
{
    Json document = fullSession().toJson();
    document["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    document["start"] = "2026-12-14T18:30:05Z";
    document["levels"][0]["time"] = "2026-12-14T18:30:06Z";
    document["futureKey"] = {1, 2};
    // The unknown futureKey is ignored, and the lower-case id must compare equal to the one parsed
    // from upper case.
    ShowSession session = ShowSession::fromJson(document);
    EXPECT_EQ(session.id, fullSession().id);
    EXPECT_EQ(session.start, utc("2026-12-14T18:30:05Z"));
    EXPECT_EQ(session.levels[0].time, utc("2026-12-14T18:30:06Z"));
}

TEST(ShowSession, ReadingRefusesMalformedDocuments)
{
    try {
        Json document = fullSession().toJson();
        document["end"] = "14/12/2026 21:00";
        ShowSession::fromJson(document);
        FAIL();
    } catch (const JsonDecodingError& error) {
        EXPECT_STREQ(error.what(), "Not an ISO 8601 date: 14/12/2026 21:00");
    }

    // Each required key is removed on its own from a fresh document; the optionals end,
    // recordingFolderName and microphoneCorrection are not listed.
    for (const char* key : {"id", "name", "start", "meterSetting", "statistics", "cues", "levels"}) {
        Json document = fullSession().toJson();
        document.erase(key);
        EXPECT_THROW(ShowSession::fromJson(document), JsonDecodingError) << key;
    }
    struct Spoil {
        const char* what;
        void (*apply)(Json&);
    };
    // A key that is present but wrong is refused too, including an optional of the wrong type and
    // faults inside a cue or log entry.
    const Spoil spoils[] = {
        {"id not a UUID", [](Json& d) { d["id"] = "E621E1F8"; }},
        {"name a number", [](Json& d) { d["name"] = 3; }},
        {"levels an object", [](Json& d) { d["levels"] = Json::object(); }},
        {"log entry without leq", [](Json& d) { d["levels"][0].erase("leq"); }},
        {"cue without start", [](Json& d) { d["cues"][0].erase("start"); }},
        {"folder name a number", [](Json& d) { d["recordingFolderName"] = 7; }},
    };
    for (const Spoil& spoil : spoils) {
        Json document = fullSession().toJson();
        spoil.apply(document);
        EXPECT_THROW(ShowSession::fromJson(document), JsonDecodingError) << spoil.what;
    }
}

TEST(ShowSession, DerivedValues)
{
    ShowSession session("Show", utc("2026-12-14T18:00:00Z"), "A / Fast", std::nullopt);
    EXPECT_EQ(session.averageLeq(), std::nullopt);
    EXPECT_EQ(session.maximumLevel(), std::nullopt);
    // Without an end, duration counts up to the given moment: 18:00:00 to 18:01:00 gives 60 s.
    EXPECT_EQ(session.duration(utc("2026-12-14T18:00:10Z")), 10.0);
    EXPECT_EQ(session.duration(utc("2026-12-14T18:01:00Z")), 60.0);
    session.end = utc("2026-12-14T18:00:30Z");
    // Once end is set it wins over the given moment: 30 s, not the 3600 s to 19:00.
    EXPECT_EQ(session.duration(utc("2026-12-14T19:00:00Z")), 30.0);
    session.statistics = LevelStatistics{4800.0, 4800, 0.1, 1.0, 94.0};
    // The test expects 0.0 when energy equals the sample count (4800 over 4800), and maxLevel is
    // returned as stored.
    EXPECT_EQ(session.averageLeq(), 0.0);
    EXPECT_EQ(session.maximumLevel(), 94.0);
    EXPECT_NE(ShowSession("Show", session.start, "A / Fast", std::nullopt).id,
        ShowSession("Show", session.start, "A / Fast", std::nullopt).id);
}

/*
 * Checks how QLabProtocol turns loosely typed JSON answers into QLabCue values. parseCues reads a
 * whole cue list, and stringValue, doubleValue and boolValue coerce single JSON values.
 * applyValues and applyProperty merge answers into an existing cue, and collapseGroups folds child
 * cues into their outermost known group. Cues are built with one fixed start time so that
 * whole-value comparisons hold, and results are compared as id lists so that order counts too. The
 * tests expect merges to be additive: a missing or unreadable key leaves the field as it was.
 */
#include <gtest/gtest.h>

#include "qlab/QLabProtocol.h"

using namespace viruro;
namespace P = viruro::QLabProtocol;

namespace {

// Fixed start time given to every cue built here, so that equality checks never depend on the
// clock.
const Date t0 = DateText::fromReferenceSeconds(790'000'000);

// Only id, type, start time and parent are set; every other field keeps its default, which the
// whole-cue comparisons below rely on.
QLabCue cue(std::string id, std::string type = "Audio", std::optional<std::string> parent = std::nullopt)
{
    QLabCue c{.id = std::move(id), .type = std::move(type), .startedAt = t0};
    c.parentID = std::move(parent);
    return c;
}

// Lifts json::parse into an optional, the form parseCues and applyValues take.
std::optional<Json> parsed(const char* text)
{
    return json::parse(text);
}

// Keeps input order, so an assertion on ids checks both which cues survive and where they sit.
std::vector<std::string> ids(const std::vector<QLabCue>& cues)
{
    std::vector<std::string> result;
    for (const QLabCue& c : cues)
        result.push_back(c.id);
    return result;
}

} // namespace

TEST(QLabCueValues, ReadsACueList)
{
    // Entries are dropped when uniqueID is not a string (5) or when the type is exactly "Cue List"
    // or "Cart"; lowercase "cart" survives, so the type match is case-sensitive.
    auto cues = P::parseCues(parsed(R"([
        {"uniqueID":"A","number":12,"name":"Preshow","type":"Audio","isPaused":true},
        {"uniqueID":5,"type":"Audio"},
        {"uniqueID":"L","type":"Cue List"},
        {"uniqueID":"K","type":"Cart"},
        {"uniqueID":"k","type":"cart"},
        {"uniqueID":"N","number":null,"name":["x"]}
    ])"),
        t0);
    ASSERT_EQ(ids(cues), (std::vector<std::string>{"A", "k", "N"}));
    // The number 12 arrives as the text "12", and the expected cue leaves isPaused at its default
    // even though the input says true.
    EXPECT_EQ(cues[0], (QLabCue{.id = "A", .number = "12", .name = "Preshow", .type = "Audio", .startedAt = t0}));
    // For N, a null number, an array name and a missing type all read as empty text, and the cue
    // is kept.
    EXPECT_EQ(cues[2].number, "");
    EXPECT_EQ(cues[2].name, "");
    EXPECT_EQ(cues[2].type, "");

    // An object instead of an array gives no cues.
    EXPECT_TRUE(P::parseCues(parsed(R"({"uniqueID":"A"})"), t0).empty());
    EXPECT_TRUE(P::parseCues(std::nullopt, t0).empty());
    // A single non-object element empties the whole result rather than yielding a partial list.
    EXPECT_TRUE(P::parseCues(parsed(R"([{"uniqueID":"A"}, 3])"), t0).empty());
}

TEST(QLabCueValues, Coercions)
{
    struct Case {
        const char* json;
        std::string text;
        std::optional<double> number;
        std::optional<bool> flag;
    };
    // Each row is a JSON input with its expected text, number and flag. Whole numbers print
    // without a fraction ("12.0" gives "12"), and true and false read as "1" and "0". A string
    // yields a number only when it is plain decimal text, so "inf", "nan", "0x1p3" and " 5" do
    // not. As a flag, a string is true only for "YES", "True" or "1", so "29.97" reads as false,
    // while any non-zero number is true. Null, arrays and objects give "" and no number or flag.
    const Case cases[] = {
        {"12", "12", 12.0, true},
        {"1.5", "1.5", 1.5, true},
        {"12.0", "12", 12.0, true},
        {"-3", "-3", -3.0, true},
        {"0", "0", 0.0, false},
        {"18446744073709551615", "18446744073709551615", 18446744073709551615.0, true},
        {"true", "1", 1.0, true},
        {"false", "0", 0.0, false},
        {R"("29.97")", "29.97", 29.97, false},
        {R"("YES")", "YES", std::nullopt, true},
        {R"("True")", "True", std::nullopt, true},
        {R"("1")", "1", 1.0, true},
        {R"("no")", "no", std::nullopt, false},
        {R"("paused")", "paused", std::nullopt, false},
        {R"("inf")", "inf", std::nullopt, false},
        {R"("nan")", "nan", std::nullopt, false},
        {R"("0x1p3")", "0x1p3", std::nullopt, false},
        {R"(" 5")", " 5", std::nullopt, false},
        {"null", "", std::nullopt, std::nullopt},
        {"[1]", "", std::nullopt, std::nullopt},
        {R"({"a":1})", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Json value = json::parse(c.json);
        EXPECT_EQ(P::stringValue(&value), c.text);
        EXPECT_EQ(P::doubleValue(&value), c.number);
        EXPECT_EQ(P::boolValue(&value), c.flag);
    }
    // A null pointer reads like a missing key.
    EXPECT_EQ(P::stringValue(nullptr), "");
    EXPECT_EQ(P::doubleValue(nullptr), std::nullopt);
    EXPECT_EQ(P::boolValue(nullptr), std::nullopt);
}

TEST(QLabCueValues, AppliesAPropertiesAnswer)
{
    QLabCue c = cue("C");
    c.parentID = "G";
    // In one answer, a null number clears to "", name 7 becomes "7", "YES" pauses, and the text
    // "2.5" gives actionElapsed 2.5. currentDuration 0 is taken over duration 42, framerate 29.97
    // becomes index 29, and the text "1" gives output type 1.
    P::applyValues(parsed(R"({"number":null,"name":7,"type":"Timecode","parent":"","isPaused":"YES",
        "actionElapsed":"2.5","currentDuration":0,"duration":42,"framerate":29.97,"outputType":"1"})"),
        c, t0 + Seconds(3));
    EXPECT_EQ(c.number, "");
    EXPECT_EQ(c.name, "7");
    EXPECT_EQ(c.type, "Timecode");
    EXPECT_EQ(c.parentID, "G"); // an empty parent never clears
    EXPECT_TRUE(c.isPaused);
    EXPECT_EQ(c.actionElapsed, 2.5);
    // sampledAt takes the time passed to applyValues, here t0 plus 3 s.
    EXPECT_EQ(c.sampledAt, t0 + Seconds(3));
    EXPECT_EQ(c.duration, 0.0); // the first duration key wins when it reads
    EXPECT_EQ(c.timecodeRateIndex, 29);
    // Index 29 names none of the eight rates, so the stored index is kept but no rate is reported.
    EXPECT_EQ(c.reportedTimecodeRate(), std::nullopt);
    EXPECT_EQ(c.timecodeOutputType, 1);

    // Missing or unreadable keys change nothing; nothing is reset to absent.
    QLabCue before = c;
    // Every value here is the wrong kind for its key, so the cue must equal the snapshot.
    P::applyValues(parsed(R"({"parent":3,"type":4,"isPaused":null,"actionElapsed":"soon","framerate":"fast",
        "outputType":[1]})"),
        c, t0 + Seconds(9));
    EXPECT_EQ(c, before);
    // An answer that is an array, or no answer at all, is ignored as a whole.
    P::applyValues(parsed(R"([{"name":"x"}])"), c, t0);
    P::applyValues(std::nullopt, c, t0);
    EXPECT_EQ(c, before);

    // A null currentDuration is unreadable, so duration 42 applies. Index 3 maps to fps30Drop,
    // "no" unpauses, and a non-empty parent replaces "G".
    P::applyValues(parsed(R"({"currentDuration":null,"duration":42,"framerate":3,"isPaused":"no","parent":"H"})"), c, t0);
    EXPECT_EQ(c.duration, 42.0);
    EXPECT_EQ(c.reportedTimecodeRate(), TimecodeRate::fps30Drop);
    EXPECT_FALSE(c.isPaused);
    EXPECT_EQ(c.parentID, "H");

    // Out-of-range numbers for integer fields are ignored.
    P::applyValues(parsed(R"({"framerate":1e300,"outputType":-1e19})"), c, t0);
    EXPECT_EQ(c.timecodeRateIndex, 3);
    EXPECT_EQ(c.timecodeOutputType, 1);
}

TEST(QLabCueValues, TimecodeStartFromTheDisplayName)
{
    QLabCue tc = cue("T", "Timecode");
    // For a timecode cue with no startTime key, the start is taken from the timecode text that
    // follows the prefix in displayName.
    P::applyValues(parsed(R"({"displayName":"TC 01:00:00;00"})"), tc, t0);
    EXPECT_EQ(tc.timecodeStart, "01:00:00;00");

    QLabCue withKey = cue("T", "Timecode");
    // A startTime key, even a null one, stops the displayName fallback, and the start stays
    // absent.
    P::applyValues(parsed(R"({"displayName":"TC 01:00:00;00","startTime":null})"), withKey, t0);
    EXPECT_EQ(withKey.timecodeStart, std::nullopt);

    // The type is taken from the same answer first.
    QLabCue retyped = cue("T", "Audio");
    // "MIDI Timecode" counts as a timecode type, and it is applied before displayName is read.
    P::applyValues(parsed(R"({"type":"MIDI Timecode","displayName":"at 10:00:00:00"})"), retyped, t0);
    EXPECT_EQ(retyped.timecodeStart, "10:00:00:00");

    QLabCue audio = cue("A", "Audio");
    // A non-timecode cue never takes a start from its display name.
    P::applyValues(parsed(R"({"displayName":"TC 01:00:00;00"})"), audio, t0);
    EXPECT_EQ(audio.timecodeStart, std::nullopt);

    QLabCue numeric = cue("T", "Timecode");
    // A numeric startTime is stored as its text.
    P::applyValues(parsed(R"({"startTime":3600})"), numeric, t0);
    EXPECT_EQ(numeric.timecodeStart, "3600");
}

TEST(QLabCueValues, AppliesASingleProperty)
{
    QLabCue tc = cue("T", "Timecode");
    // The key is the last segment of the address, and true means the key was one applyProperty
    // handles.
    EXPECT_TRUE(P::applyProperty("/workspace/W/cue_id/T/framerate", Json(4), tc));
    EXPECT_EQ(tc.timecodeRateIndex, 4);
    // A trailing slash after the key is tolerated.
    EXPECT_TRUE(P::applyProperty("/workspace/W/cue_id/T/startTime/", Json("00:00:10:00"), tc));
    EXPECT_EQ(tc.timecodeStart, "00:00:10:00");
    // An absent value clears the output type.
    EXPECT_TRUE(P::applyProperty("/workspace/W/cue_id/T/outputType", std::nullopt, tc));
    EXPECT_EQ(tc.timecodeOutputType, std::nullopt);

    QLabCue before = tc;
    // name is not a key applyProperty handles, and addresses with no segment give false; in both
    // cases the cue is untouched.
    EXPECT_FALSE(P::applyProperty("/workspace/W/cue_id/T/name", Json("New"), tc));
    EXPECT_FALSE(P::applyProperty("///", Json(1), tc));
    EXPECT_FALSE(P::applyProperty("", Json(1), tc));
    EXPECT_EQ(tc, before);
}

TEST(QLabCueValues, CollapsesChildrenIntoTheirOutermostGroup)
{
    std::unordered_map<std::string, QLabCue> known;
    known.emplace("G", cue("G", "Group", "L"));
    known.emplace("L", cue("L", "Cue List"));

    QLabCue a = cue("A", "Audio", "G");
    a.isPaused = true;
    a.actionElapsed = 3;
    a.startedAt = t0 + Seconds(5);
    QLabCue b = cue("B", "Audio", "G");
    b.startedAt = t0 + Seconds(2);
    QLabCue c = cue("C");

    // a and b sit in group G, whose parent is the cue list L, so both are replaced by one copy of
    // G where a stood, and C passes through. The copy starts at the earliest child start (b at t0
    // + 2 s) and is paused with a paused and b not. Its elapsed time, duration and sample time are
    // cleared, and its parent comes from the known G.
    auto collapsed = P::collapseGroups({a, b, c}, known);
    ASSERT_EQ(ids(collapsed), (std::vector<std::string>{"G", "C"}));
    const QLabCue& g = collapsed[0];
    EXPECT_EQ(g.startedAt, t0 + Seconds(2));
    EXPECT_TRUE(g.isPaused);
    EXPECT_EQ(g.actionElapsed, std::nullopt);
    EXPECT_EQ(g.duration, std::nullopt);
    EXPECT_EQ(g.sampledAt, std::nullopt);
    EXPECT_EQ(g.parentID, "L");

    // A running group stands for its children with its own timing, where it first occurs.
    QLabCue runningGroup = cue("G", "Group", "L");
    runningGroup.actionElapsed = 9;
    runningGroup.startedAt = t0 + Seconds(7);
    // When G itself is in the list, that entry is used unchanged at the first position G takes
    // (a's slot, after C), and b adds nothing.
    auto withGroup = P::collapseGroups({c, a, runningGroup, b}, known);
    ASSERT_EQ(ids(withGroup), (std::vector<std::string>{"C", "G"}));
    EXPECT_EQ(withGroup[1], runningGroup);

    // Nested groups fold into the outermost one.
    known.emplace("H", cue("H", "Group", "G"));
    // X sits under H, H under G, and G under L, which is not a group, so the fold stops at G.
    auto nested = P::collapseGroups({cue("X", "Audio", "H")}, known);
    ASSERT_EQ(ids(nested), (std::vector<std::string>{"G"}));
}

TEST(QLabCueValues, CollapseStopsAtCyclesUnknownParentsAndNonGroups)
{
    std::unordered_map<std::string, QLabCue> known;
    known.emplace("G1", cue("G1", "Group", "G2"));
    known.emplace("G2", cue("G2", "Group", "G1"));
    known.emplace("S", cue("S", "Group", "S"));
    known.emplace("M", cue("M", "Memo", "G1"));

    // G1 and G2 name each other as parents; the walk stops once it comes back to G1 and yields G2.
    // S is its own parent and yields S.
    EXPECT_EQ(ids(P::collapseGroups({cue("A", "Audio", "G1")}, known)), std::vector<std::string>{"G2"});
    EXPECT_EQ(ids(P::collapseGroups({cue("A", "Audio", "S")}, known)), std::vector<std::string>{"S"});
    // A Memo parent is not a group, and an unknown parent ends the walk, so A stays as it is in
    // both cases.
    EXPECT_EQ(ids(P::collapseGroups({cue("A", "Audio", "M")}, known)), std::vector<std::string>{"A"});
    // Starting from G1 itself, the chain goes G2 and then back to G1, so G2 is reported.
    EXPECT_EQ(ids(P::collapseGroups({cue("A", "Audio", "nowhere")}, known)), std::vector<std::string>{"A"});
    // A cue whose parent chain leads back to itself.
    EXPECT_EQ(ids(P::collapseGroups({cue("G1", "Group", "G2")}, known)), std::vector<std::string>{"G2"});

    QLabCue first = cue("A");
    first.name = "first";
    QLabCue second = cue("A");
    second.name = "second";
    // With duplicate ids, only the first occurrence is kept.
    auto duplicates = P::collapseGroups({first, second}, {});
    ASSERT_EQ(duplicates.size(), 1u);
    EXPECT_EQ(duplicates[0].name, "first");
}

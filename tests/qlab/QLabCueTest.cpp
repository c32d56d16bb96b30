/*
 * Unit tests of QLabCue's own rules: display names and type flags, elapsed and remaining time,
 * timecode settings and the current timecode, taking timing from a known cue, timecode text inside
 * a name, and the JSON form with its rejections.
 */
#include <gtest/gtest.h>

#include "qlab/QLabCue.h"

using namespace viruro;

namespace {

// The quarter second makes the fraction show up in the JSON text below as 800000000.25.
const Date t0 = DateText::fromReferenceSeconds(800'000'000.25);

QLabCue cue(std::string name, std::string type)
{
    return QLabCue{.id = "C", .number = "1", .name = std::move(name), .type = std::move(type), .startedAt = t0};
}

} // namespace

TEST(QLabCue, DisplayNameAndFlags)
{
    EXPECT_EQ(cue("Preshow", "Audio").displayName(), "Preshow");
    // An empty name gives "Untitled <type> Cue". An empty type leaves two spaces.
    EXPECT_EQ(cue("", "Audio").displayName(), "Untitled Audio Cue");
    EXPECT_EQ(cue("", "").displayName(), "Untitled  Cue");
    // A timecode cue is one whose type holds "timecode" in any case, so "Time code" fails. "Group"
    // must match exactly, case included.
    EXPECT_TRUE(cue("", "Timecode").isTimecodeCue());
    EXPECT_TRUE(cue("", "LTC TIMECODE out").isTimecodeCue());
    EXPECT_FALSE(cue("", "Time code").isTimecodeCue());
    EXPECT_TRUE(cue("", "Group").isGroup());
    EXPECT_FALSE(cue("", "group").isGroup());
}

TEST(QLabCue, ElapsedAndRemaining)
{
    QLabCue running = cue("", "Audio");
    // With no sample, elapsed time counts from startedAt, and it is 0 before the start.
    EXPECT_EQ(running.elapsed(t0 + Seconds(4)), 4.0);
    EXPECT_EQ(running.elapsed(t0 - Seconds(4)), 0.0);

    running.actionElapsed = 12.0;
    running.sampledAt = t0 + Seconds(10);
    // The sample of 12 s taken at t0+10 grows by the 3 s since then, giving 15.
    EXPECT_EQ(running.elapsed(t0 + Seconds(13)), 15.0);
    EXPECT_EQ(running.elapsed(t0 + Seconds(5)), 12.0); // a sample in the future adds nothing

    QLabCue paused = running;
    paused.isPaused = true;
    EXPECT_EQ(paused.elapsed(t0 + Seconds(1000)), 12.0);

    // There is no remaining time without a duration or with a zero duration. With 20 s, 20 − (12 +
    // 3) gives 5. With 10 s and 25 elapsed, the negative result is held at 0.
    EXPECT_EQ(running.remaining(t0), std::nullopt);
    running.duration = 0;
    EXPECT_EQ(running.remaining(t0), std::nullopt);
    running.duration = 20;
    EXPECT_EQ(running.remaining(t0 + Seconds(13)), 5.0);
    running.duration = 10;
    running.actionElapsed = 25;
    EXPECT_EQ(running.remaining(t0 + Seconds(13)), 0.0);
}

TEST(QLabCue, TimecodeSettingsAndCurrentTimecode)
{
    QLabCue tc = cue("", "Timecode");
    EXPECT_EQ(tc.timecodeSettings(TimecodeRate::fps25), std::nullopt); // no start yet
    tc.timecodeStart = "01:00:00:00";
    tc.timecodeOutputType = 1;

    auto settings = tc.timecodeSettings(TimecodeRate::fps25);
    ASSERT_TRUE(settings);
    // 01:00:00:00 at 25 fps is 3600 × 25 = 90,000 frames. Output type 1 is titled "LTC", 0 is
    // "MTC", and 2 or no type has no title.
    EXPECT_EQ(settings->start, Timecode(90'000, TimecodeRate::fps25));
    EXPECT_EQ(settings->outputTitle(), "LTC");

    tc.timecodeRateIndex = 29; // QLab's 29.97 truncated: no rate, the fallback applies
    EXPECT_EQ(tc.reportedTimecodeRate(), std::nullopt);
    EXPECT_EQ(tc.timecodeSettings(TimecodeRate::fps24)->start.rate(), TimecodeRate::fps24);
    // A reported index of 3 overrides the fps24 fallback.
    tc.timecodeRateIndex = 3;
    EXPECT_EQ(tc.timecodeSettings(TimecodeRate::fps24)->start.rate(), TimecodeRate::fps30Drop);

    tc.timecodeRateIndex = 1;
    // With no sample, two seconds after startedAt adds two seconds to the start.
    EXPECT_EQ(tc.currentTimecode(t0 + Seconds(2), TimecodeRate::fps24)->formatted(), "01:00:02:00");
    tc.actionElapsed = 10;
    tc.sampledAt = t0;
    tc.isPaused = true;
    // A paused sample of 10 s holds the timecode at start plus 10 s, even at t0+100.
    EXPECT_EQ(tc.currentTimecode(t0 + Seconds(100), TimecodeRate::fps24)->formatted(), "01:00:10:00");

    // A start that does not parse gives no timecode. A start on a non-timecode cue gives no
    // settings.
    tc.timecodeStart = "soon";
    EXPECT_EQ(tc.currentTimecode(t0, TimecodeRate::fps25), std::nullopt);
    QLabCue audio = cue("", "Audio");
    audio.timecodeStart = "01:00:00:00";
    EXPECT_EQ(audio.timecodeSettings(TimecodeRate::fps25), std::nullopt);

    EXPECT_EQ((QLabTimecodeSettings{Timecode(0, TimecodeRate::fps25), 0}.outputTitle()), "MTC");
    EXPECT_EQ((QLabTimecodeSettings{Timecode(0, TimecodeRate::fps25), 2}.outputTitle()), std::nullopt);
    EXPECT_EQ((QLabTimecodeSettings{Timecode(0, TimecodeRate::fps25), std::nullopt}.outputTitle()), std::nullopt);
}

// adoptTiming keeps the fresh labels and copies the known pause, elapsed time, duration (an absent
// one included), sample time, start and parent. Timecode fields are copied only where the fresh
// cue has none, so its rate index of 4 stays.
TEST(QLabCue, AdoptTimingKeepsIdentityAndFillsMissingFields)
{
    QLabCue known = cue("Old", "Audio");
    known.isPaused = true;
    known.actionElapsed = 3;
    known.sampledAt = t0 + Seconds(3);
    known.parentID = "G";
    known.timecodeStart = "00:00:10:00";
    known.timecodeRateIndex = 1;
    known.timecodeOutputType = 0;

    QLabCue fresh{.id = "C", .number = "2", .name = "New", .type = "Video", .startedAt = t0 + Seconds(50)};
    fresh.duration = 9;
    fresh.timecodeRateIndex = 4;
    fresh.adoptTiming(known);

    EXPECT_EQ(fresh.number, "2");
    EXPECT_EQ(fresh.name, "New");
    EXPECT_EQ(fresh.type, "Video");
    EXPECT_TRUE(fresh.isPaused);
    EXPECT_EQ(fresh.actionElapsed, 3.0);
    EXPECT_EQ(fresh.duration, std::nullopt); // copied, absence included
    EXPECT_EQ(fresh.sampledAt, known.sampledAt);
    EXPECT_EQ(fresh.startedAt, t0);
    EXPECT_EQ(fresh.parentID, "G");
    EXPECT_EQ(fresh.timecodeStart, "00:00:10:00");
    EXPECT_EQ(fresh.timecodeRateIndex, 4);
    EXPECT_EQ(fresh.timecodeOutputType, 0);
}

TEST(QLabCue, TimecodeTextInADisplayName)
{
    // The first H:MM:SS:FF or H:MM:SS;FF run is taken, with one or two hour digits, so "123:"
    // yields "23:…". A period separator or a single frame digit does not match.
    EXPECT_EQ(QLabCue::timecodeText("TC 01:00:00;00"), "01:00:00;00");
    EXPECT_EQ(QLabCue::timecodeText("start 1:02:03:04 then 05:06:07:08"), "1:02:03:04");
    EXPECT_EQ(QLabCue::timecodeText("123:00:00:00"), "23:00:00:00");
    EXPECT_EQ(QLabCue::timecodeText("01:00:00.00"), std::nullopt);
    EXPECT_EQ(QLabCue::timecodeText("01:00:00:0"), std::nullopt);
    EXPECT_EQ(QLabCue::timecodeText(""), std::nullopt);
}

TEST(QLabCue, JsonFormRoundTripsAndLeavesOutAbsentFields)
{
    QLabCue minimal = cue("Preshow", "Audio");
    // Absent optional fields are left out, and the keys come in a fixed order.
    EXPECT_EQ(json::dump(minimal.toJson()),
        R"({"id":"C","number":"1","name":"Preshow","type":"Audio","isPaused":false,"startedAt":800000000.25})");
    EXPECT_EQ(QLabCue::fromJson(minimal.toJson()), minimal);

    QLabCue full = minimal;
    full.isPaused = true;
    full.actionElapsed = 1.5;
    full.duration = 30;
    full.sampledAt = t0 + Seconds(0.5);
    full.parentID = "G";
    full.timecodeStart = "01:00:00:00";
    full.timecodeRateIndex = 7;
    full.timecodeOutputType = 1;
    Json json = full.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "number", "name", "type", "isPaused", "actionElapsed", "duration",
                        "sampledAt", "startedAt", "parentID", "timecodeStart", "timecodeRateIndex",
                        "timecodeOutputType"}));
    // Round-trips through text, not just through the Json value.
    EXPECT_EQ(QLabCue::fromJson(json::parse(json::dump(json))), full);
}

TEST(QLabCue, JsonFormRejectsMissingOrMistypedFields)
{
    Json valid = cue("Preshow", "Audio").toJson();
    // Unknown keys are ignored. Each of the six required keys is needed, mistyped values throw,
    // and a non-object throws.
    valid["unknown"] = 1; // ignored
    EXPECT_NO_THROW(QLabCue::fromJson(valid));

    for (const char* key : {"id", "number", "name", "type", "isPaused", "startedAt"}) {
        SCOPED_TRACE(key);
        Json missing = valid;
        missing.erase(key);
        EXPECT_THROW(QLabCue::fromJson(missing), JsonDecodingError);
    }
    Json wrong = valid;
    wrong["isPaused"] = "no";
    EXPECT_THROW(QLabCue::fromJson(wrong), JsonDecodingError);
    wrong = valid;
    wrong["timecodeRateIndex"] = "3";
    EXPECT_THROW(QLabCue::fromJson(wrong), JsonDecodingError);
    EXPECT_THROW(QLabCue::fromJson(Json::array()), JsonDecodingError);
}

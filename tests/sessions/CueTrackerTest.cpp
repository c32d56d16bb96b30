/*
 * Tests CueTracker, which compares each new list of running cues against its open records by cue
 * ID. Each update reports the records it started and the ones it stopped, and recorded measurement
 * intervals add to every open record's statistics. Records carry a Uuid and a start time taken
 * from the update's time argument, plus the meter setting current when they open. The last tests
 * check that CueRecord's JSON form round-trips and rejects missing keys and malformed dates.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "measurement/MeasurementInterval.h"
#include "sessions/CueTracker.h"

using namespace viruro;

namespace {

// A fixed instant that every cue's startedAt and every update time are built from.
const Date trackerT0 = DateText::fromUnixSeconds(1'760'000'000.0);

QLabCue cue(std::string id, std::string number = "", std::string name = "", std::string type = "Audio")
{
    return QLabCue{.id = std::move(id), .number = std::move(number), .name = std::move(name),
        .type = std::move(type), .startedAt = trackerT0};
}

// At 48000 Hz, 4800 samples make 0.1 s; peakPower is energy / 10, so energy 2.0 gives 0.2.
MeasurementInterval cueInterval(std::int64_t samples, double energy, double maxLevel)
{
    MeasurementInterval i;
    i.sampleCount = samples;
    i.sampleRate = 48000;
    i.energy = energy;
    i.peakPower = energy / 10;
    i.maxLevel = maxLevel;
    return i;
}

std::vector<std::string> cueIDs(const std::vector<CueRecord>& records)
{
    std::vector<std::string> ids;
    for (const CueRecord& record : records)
        ids.push_back(record.cueID);
    return ids;
}

} // namespace

TEST(CueTracker, OpensAndClosesRecordsByCueID)
{
    CueTracker tracker;
    tracker.meterSetting = "A / Fast";

    auto first = tracker.update({cue("A", "1", "Preshow"), cue("B", "2", "", "Video")}, trackerT0);
    ASSERT_EQ(first.started.size(), 2u);
    EXPECT_TRUE(first.stopped.empty());
    EXPECT_EQ(cueIDs(first.started), (std::vector<std::string>{"A", "B"}));
    const CueRecord& b = first.started[1];
    EXPECT_EQ(b.number, "2");
    // A cue with a blank name gets a name made from its type.
    EXPECT_EQ(b.name, "Untitled Video Cue");
    EXPECT_EQ(b.type, "Video");
    EXPECT_EQ(b.start, trackerT0);
    EXPECT_EQ(b.end, std::nullopt);
    EXPECT_EQ(b.meterSetting, "A / Fast");
    EXPECT_EQ(b.statistics, LevelStatistics{});
    // Every record gets its own Uuid, even when two open in the same update.
    EXPECT_NE(first.started[0].id, b.id);

    // The same cues again: nothing changes but number and name; type stays the first seen.
    tracker.meterSetting = "C / Slow";
    auto repeat = tracker.update({cue("A", "1a", "Renamed", "Group"), cue("B", "2", "", "Video")}, trackerT0 + Seconds(1));
    // A repeat list reports no change, yet the open records still take on the new number and name.
    // Type and meter setting stay as they were when the record opened.
    EXPECT_TRUE(repeat.isEmpty());

    auto stop = tracker.update({cue("B", "2", "", "Video")}, trackerT0 + Seconds(5));
    EXPECT_TRUE(stop.started.empty());
    ASSERT_EQ(stop.stopped.size(), 1u);
    const CueRecord& a = stop.stopped[0];
    EXPECT_EQ(a.id, first.started[0].id);
    EXPECT_EQ(a.number, "1a");
    EXPECT_EQ(a.name, "Renamed");
    EXPECT_EQ(a.type, "Audio");
    EXPECT_EQ(a.meterSetting, "A / Fast");
    EXPECT_EQ(a.start, trackerT0);
    EXPECT_EQ(a.end, trackerT0 + Seconds(5));
    // A closed record measures to its end, so asking at T0+100 still gives 5 s.
    EXPECT_EQ(a.duration(trackerT0 + Seconds(100)), 5.0);

    // A cue that runs again gets a new record.
    auto again = tracker.update({cue("A"), cue("B", "2", "", "Video")}, trackerT0 + Seconds(6));
    ASSERT_EQ(again.started.size(), 1u);
    EXPECT_NE(again.started[0].id, a.id);
    EXPECT_EQ(again.started[0].meterSetting, "C / Slow");
    EXPECT_EQ(again.started[0].duration(trackerT0 + Seconds(8)), 2.0);
}

TEST(CueTracker, EmptyListStopsEverythingEarliestStartFirst)
{
    CueTracker tracker;
    tracker.update({cue("A")}, trackerT0);
    tracker.update({cue("A"), cue("B"), cue("C")}, trackerT0 + Seconds(1));
    // Start times are A at T0, B and C at T0+1, and D at T0+2. D is listed first, so the stop
    // order must come from the start times, not from list position.
    tracker.update({cue("D"), cue("A"), cue("B"), cue("C")}, trackerT0 + Seconds(2));

    auto changes = tracker.update({}, trackerT0 + Seconds(3));
    EXPECT_TRUE(changes.started.empty());
    ASSERT_EQ(changes.stopped.size(), 4u);
    EXPECT_EQ(changes.stopped[0].cueID, "A");
    EXPECT_EQ(changes.stopped[3].cueID, "D");
    EXPECT_TRUE(std::is_sorted(changes.stopped.begin(), changes.stopped.end(),
        [](const CueRecord& x, const CueRecord& y) { return x.start < y.start; }));
    for (const CueRecord& record : changes.stopped)
        EXPECT_EQ(record.end, trackerT0 + Seconds(3));
    EXPECT_TRUE(tracker.active().empty());
}

TEST(CueTracker, DuplicateIDsInOneListMakeOneRecord)
{
    CueTracker tracker;
    // Only one record opens and it reports the first entry's name. The later duplicate then
    // renames the open record, just as a repeat update would.
    auto changes = tracker.update({cue("A", "1", "First"), cue("A", "1", "Second")}, trackerT0);
    ASSERT_EQ(changes.started.size(), 1u);
    EXPECT_EQ(changes.started[0].name, "First");
    ASSERT_NE(tracker.activeRecord("A"), nullptr);
    EXPECT_EQ(tracker.activeRecord("A")->name, "Second");
}

TEST(CueTracker, StatisticsGrowWhileRunningPausedIncluded)
{
    CueTracker tracker;
    // No record is open, so this interval is dropped rather than held for a later cue.
    tracker.record(cueInterval(4800, 1.0, 80)); // no cue runs: added to nothing
    tracker.update({cue("A")}, trackerT0);
    tracker.record(cueInterval(4800, 2.0, 90));
    QLabCue paused = cue("B");
    paused.isPaused = true;
    // A paused cue still counts as running: B opens and collects the next interval.
    tracker.update({cue("A"), paused}, trackerT0 + Seconds(1));
    tracker.record(cueInterval(4800, 3.0, 85));
    // A zero-sample interval is skipped entirely; otherwise its 140 dB would raise maxLevel.
    tracker.record(cueInterval(0, 100.0, 140)); // no samples: ignored

    const CueRecord* a = tracker.activeRecord("A");
    const CueRecord* b = tracker.activeRecord("B");
    ASSERT_TRUE(a && b);
    // Energy and sample count add up (2+3, 4800+4800), and the duration 9600/48000 gives 0.2 s.
    // Peak power and max level keep the larger value: 0.3 and 90.
    EXPECT_EQ(a->statistics.energy, 5.0);
    EXPECT_EQ(a->statistics.sampleCount, 9600);
    EXPECT_DOUBLE_EQ(a->statistics.duration, 0.2);
    EXPECT_EQ(a->statistics.peakPower, 0.3);
    EXPECT_EQ(a->statistics.maxLevel, 90.0);
    EXPECT_EQ(b->statistics.energy, 3.0);
    EXPECT_EQ(b->statistics.maxLevel, 85.0);

    const LevelStatistics aStatistics = a->statistics;
    auto stopped = tracker.update({}, trackerT0 + Seconds(2)).stopped;
    ASSERT_EQ(stopped.size(), 2u);
    // A started first, so it comes first, and stopping keeps its statistics unchanged.
    EXPECT_EQ(stopped[0].statistics, aStatistics);
}

TEST(CueTracker, ActiveSnapshotLeavesTheTrackerAlone)
{
    CueTracker tracker;
    EXPECT_TRUE(tracker.activeSnapshot(trackerT0).empty());

    tracker.update({cue("B")}, trackerT0 + Seconds(1));
    tracker.update({cue("A"), cue("B")}, trackerT0 + Seconds(2));
    auto first = tracker.activeSnapshot(trackerT0 + Seconds(5));
    auto second = tracker.activeSnapshot(trackerT0 + Seconds(9));
    // The snapshot is ordered by start (B at T0+1, A at T0+2), and each copy ends at the time
    // asked. The tracker's own records stay open, so the next update sees no change.
    EXPECT_EQ(cueIDs(first), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(first[0].end, trackerT0 + Seconds(5));
    EXPECT_EQ(second[0].end, trackerT0 + Seconds(9));
    for (const CueRecord& record : tracker.active())
        EXPECT_EQ(record.end, std::nullopt);
    EXPECT_TRUE(tracker.update({cue("A"), cue("B")}, trackerT0 + Seconds(10)).isEmpty());
}

TEST(CueRecord, JsonFormRoundTrips)
{
    CueRecord record;
    record.id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    record.cueID = "C";
    record.number = "12";
    record.name = "Storm";
    record.type = "Audio";
    record.start = DateText::fromUnixSeconds(1'760'000'000.125);
    record.meterSetting = "A / Fast";
    record.statistics.add(cueInterval(4800, 2.0, 90));

    Json open = record.toJson();
    EXPECT_EQ(json::dump(open),
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","cueID":"C","number":"12","name":"Storm","type":"Audio",)"
        R"("start":"2025-10-09T08:53:20.125Z","meterSetting":"A / Fast",)"
        R"("statistics":{"energy":2.0,"sampleCount":4800,"duration":0.1,"peakPower":0.2,"maxLevel":90.0}})");
    EXPECT_EQ(CueRecord::fromJson(json::parse(json::dump(open))), record);

    record.end = record.start + Seconds(61);
    EXPECT_EQ(CueRecord::fromJson(json::parse(json::dump(record.toJson()))), record);

    Json withoutMillis = record.toJson();
    withoutMillis["start"] = "2025-10-09T08:53:20Z";
    // A start without a fraction is also accepted.
    EXPECT_EQ(CueRecord::fromJson(withoutMillis).start, DateText::fromUnixSeconds(1'760'000'000.0));
}

TEST(CueRecord, JsonFormRejectsBadDocuments)
{
    CueRecord record;
    record.id = Uuid::random();
    record.start = trackerT0;
    const Json valid = record.toJson();
    // Every key but end is required. The record here is open, so valid has no end to remove.
    for (const char* key : {"id", "cueID", "number", "name", "type", "start", "meterSetting", "statistics"}) {
        SCOPED_TRACE(key);
        Json missing = valid;
        missing.erase(key);
        EXPECT_THROW(CueRecord::fromJson(missing), JsonDecodingError);
    }
    // Rejected: a space instead of T, a numeric offset instead of Z, a one-digit fraction, and
    // plain words. The message must quote the bad text exactly.
    for (const char* date : {"2025-10-09 08:53:20Z", "2025-10-09T08:53:20+01:00", "2025-10-09T08:53:20.1Z", "today"}) {
        SCOPED_TRACE(date);
        Json bad = valid;
        bad["end"] = date;
        try {
            CueRecord::fromJson(bad);
            ADD_FAILURE() << "accepted";
        } catch (const JsonDecodingError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Not an ISO 8601 date: ") + date);
        }
    }
    Json badID = valid;
    badID["id"] = "not-a-uuid";
    EXPECT_THROW(CueRecord::fromJson(badID), JsonDecodingError);
}

/*
 * Checks how QLabClient builds its running-cue list against a fake QLab: cue order and start
 * times, timing kept across refreshes, child cues folded into their group, timecode cues set
 * apart, and which requests go out and when. Each test connects through the fixture, changes the
 * fake's cues or sends update notices, then waits on the client's list, on its published lists or
 * on the fake's received messages. Request orders are compared as pairs of address and key list,
 * counted from just after the first list request.
 */
#include <algorithm>

#include "QLabClientFixture.h"

namespace viruro::test {
namespace {

using State = QLabClient::State;

// The list request. Tests count how often it arrives to tell one refresh from the next.
const std::string kList = "/workspace/W1/runningOrPausedCues/shallow";

// For workspace W1 only; for example "A" gives "/workspace/W1/cue_id/A/valuesForKeys".
std::string valuesAddress(const std::string& cue)
{
    return "/workspace/W1/cue_id/" + cue + "/valuesForKeys";
}

// What a values request asked for: the address and its key list.
using Request = std::pair<std::string, std::string>;

// Pairs each message's address with the string payload of its first argument. The key list is
// empty when there are no arguments or when stringPayload yields null.
std::vector<Request> requests(const std::vector<OSCMessage>& messages)
{
    std::vector<Request> result;
    for (const OSCMessage& message : messages) {
        const std::string* keys = message.arguments.empty() ? nullptr : message.arguments[0].stringPayload();
        result.emplace_back(message.address, keys != nullptr ? *keys : std::string());
    }
    return result;
}

// These are compared as exact text, so the key order matters. The cue keys go with every values
// request, the timecode keys with a timecode cue's second request, and the parent keys with a
// request for a group or list above a running cue.
const std::string kCueKeys = R"(["number","name","type","parent","isPaused","actionElapsed","currentDuration","duration"])";
const std::string kTimecodeKeys = R"(["displayName","startTime","framerate","outputType"])";
const std::string kParentKeys = R"(["number","name","type","parent"])";

class QLabRunningCues : public QLabClientFixture {
protected:
    // The manual clock only moves when a test sets it, so every cue seen in the first listing
    // starts at t0.
    Date t0 = clock.now();
};

// The first listing keeps QLab's order and asks each cue's values once. Later cues go to the
// front.
TEST_F(QLabRunningCues, NewestFirstWithStartsFromEventsAndFirstListing)
{
    fake.runningCues = Json::array({qlabCue("A", "1"), qlabCue("B", "2"), qlabCue("C", "3")});
    connectClient();
    EXPECT_EQ(cueIDs(client->runningCues()), (std::vector<std::string>{"A", "B", "C"}));
    for (const QLabCue& cue : client->runningCues())
        EXPECT_EQ(cue.startedAt, t0);
    ASSERT_TRUE(fake.waitForQuiet());
    EXPECT_EQ(fake.count(valuesAddress("A")) + fake.count(valuesAddress("B")) + fake.count(valuesAddress("C")), 3U);

    // D's start event comes before the list that first holds it: it starts at the event.
    fake.answers = false;
    // While answers are held, the list request that D's start event triggers stays pending as the
    // clock moves from 5 s to 6 s. The list is then sent by hand, and D keeps the 5 s of its
    // event, not the 6 s of the listing.
    clock.set(t0 + Seconds(5));
    fake.startCue("D", "4");
    ASSERT_TRUE(fake.waitForAddress(kList, 2));
    clock.set(t0 + Seconds(6));
    fake.answers = true;
    fake.runningCues = Json::array({qlabCue("A", "1"), qlabCue("B", "2"), qlabCue("C", "3"), qlabCue("D", "4")});
    fake.reply(kList, Json{{"status", "ok"}, {"data", fake.runningCues}});
    ASSERT_TRUE(FakeQLab::waitFor([&] { return client->runningCues().size() == 4; }));
    EXPECT_EQ(cueIDs(client->runningCues()), (std::vector<std::string>{"D", "A", "B", "C"}));
    EXPECT_EQ(client->runningCues().front().startedAt, t0 + Seconds(5));
    EXPECT_EQ(client->currentCue()->id, "D");
    ASSERT_TRUE(fake.waitForAddress(valuesAddress("D")));

    // E's start event is answered by a list without E: its first sighting is forgotten.
    fake.startCue("E", "5");
    // E's start event triggers a third list that does not yet hold E, so that sighting is dropped.
    // When E is listed after the notice at 9 s, it starts at 9 s.
    ASSERT_TRUE(fake.waitForAddress(kList, 3));
    ASSERT_TRUE(fake.waitForQuiet());
    clock.set(t0 + Seconds(9));
    fake.runningCues.push_back(qlabCue("E", "5"));
    fake.notify("/update/workspace/W1/cueList/L1/playbackPosition");
    ASSERT_TRUE(FakeQLab::waitFor([&] { return client->runningCues().size() == 5; }));
    EXPECT_EQ(client->runningCues().front().id, "E");
    EXPECT_EQ(client->runningCues().front().startedAt, t0 + Seconds(9));
}

// A's sampled values are paused, 2.5 s elapsed and 10 s duration, sampled at t0. They must survive
// a later listing that renames and renumbers A at 3 s.
TEST_F(QLabRunningCues, ListedCuesKeepTheirTimingAndTakeNewLabels)
{
    fake.runningCues = Json::array({qlabCue("A", "1")});
    fake.cueValues["A"] = Json{{"number", "1"}, {"name", "Cue 1"}, {"type", "Audio"}, {"isPaused", true},
        {"actionElapsed", 2.5}, {"currentDuration", 10}};
    connectClient();
    // Values come after the list, so isPaused turning true shows that A's values have been
    // applied.
    ASSERT_TRUE(FakeQLab::waitFor([&] { return client->runningCues().front().isPaused; }));
    QLabCue valued = client->runningCues().front();
    EXPECT_EQ(valued.actionElapsed, 2.5);
    EXPECT_EQ(valued.duration, 10.0);
    EXPECT_EQ(valued.sampledAt, t0);

    clock.set(t0 + Seconds(3));
    fake.runningCues = Json::array({Json{{"uniqueID", "A"}, {"number", "1a"}, {"name", "Renamed"}, {"type", "Audio"}}});
    fake.notify("/update/workspace/W1");
    ASSERT_TRUE(FakeQLab::waitFor([&] { return client->runningCues().front().name == "Renamed"; }));
    QLabCue renamed = client->runningCues().front();
    EXPECT_EQ(renamed.number, "1a");
    EXPECT_TRUE(renamed.isPaused);
    EXPECT_EQ(renamed.actionElapsed, valued.actionElapsed);
    EXPECT_EQ(renamed.duration, valued.duration);
    // The relisting at 3 s takes the new labels but does not move the sample time.
    EXPECT_EQ(renamed.sampledAt, valued.sampledAt);
    EXPECT_EQ(renamed.startedAt, t0);
}

TEST_F(QLabRunningCues, StopEventRemovesTheCueAtOnceAndRefreshesOnce)
{
    fake.runningCues = Json::array({qlabCue("A", "1"), qlabCue("B", "2")});
    connectClient();
    ASSERT_TRUE(fake.waitForQuiet());
    fake.runningCues = Json::array({qlabCue("B", "2")});
    // Clearing here leaves only the messages sent after the stop event.
    fake.clearReceived();

    // A leaves the list as soon as its stop event arrives, before any list answer, and that gives
    // the second publication.
    fake.stopCue("A");
    ASSERT_TRUE(FakeQLab::waitFor([&] { return client->runningCues().size() == 1; }));
    EXPECT_EQ(published.back(), client->runningCues());
    EXPECT_EQ(cueIDs(published.back()), std::vector<std::string>{"B"});
    ASSERT_TRUE(fake.waitForAddress(kList));
    ASSERT_TRUE(fake.waitForQuiet());
    // Exactly one refresh and no values request, since B is already known. The refreshed list
    // equals the published one, so there is no third publication.
    EXPECT_EQ(fake.receivedAddresses(), std::vector<std::string>{kList});
    EXPECT_EQ(published.size(), 2U) << "the refreshed list equals the published one";
}

// Six notices, one of them for workspace W2, must yield a single list request.
TEST_F(QLabRunningCues, BurstOfNoticesGivesOneRefresh)
{
    connectClient();
    ASSERT_TRUE(fake.waitForQuiet());
    fake.clearReceived();
    fake.notify("/update/workspace/W1");
    fake.notify("/update/workspace/W1/cue_id/C7");
    fake.notify("/update/workspace/W1/cueList/L1/playbackPosition");
    fake.notify("/update/workspace/W1/cue_id/C8/name");
    fake.notify("/update/workspace/W1");
    fake.notify("/update/workspace/W2"); // another workspace's news
    ASSERT_TRUE(fake.waitForAddress(kList));
    // The longer quiet window of 100 ms gives a late second refresh time to show.
    ASSERT_TRUE(fake.waitForQuiet(100));
    EXPECT_EQ(fake.receivedAddresses(), std::vector<std::string>{kList});
}

TEST_F(QLabRunningCues, TimecodeCueIsSetApartAndAskedForItsSettings)
{
    // Both "Timecode" and "MTC timecode" count as timecode cues and leave the running list. Only
    // T1 has a start and a rate set in the fake.
    fake.runningCues = Json::array({qlabCue("A", "1"), qlabCue("T1", "2", "Timecode"), qlabCue("T2", "3", "MTC timecode")});
    fake.cueProperties["T1/startTime"] = "01:00:00:00";
    fake.cueProperties["T1/framerate"] = 1;
    connectClient();
    // The rate comes from the single-property reads, which are sent last, so waiting for it waits
    // out the whole sequence.
    ASSERT_TRUE(FakeQLab::waitFor([&] { return client->timecodeCue() && client->timecodeCue()->timecodeRateIndex; }));
    EXPECT_EQ(cueIDs(client->runningCues()), std::vector<std::string>{"A"});
    EXPECT_EQ(client->timecodeCue()->id, "T1");
    EXPECT_EQ(client->timecodeCue()->timecodeStart, "01:00:00:00");
    EXPECT_EQ(client->timecodeCue()->timecodeRateIndex, 1);

    ASSERT_TRUE(fake.waitForQuiet());
    auto sent = requests(fake.received());
    // Messages before the first list request belong to connecting and are left out of the
    // comparison.
    auto first = std::find(sent.begin(), sent.end(), Request{kList, ""});
    ASSERT_NE(first, sent.end());
    std::vector<Request> expected;
    expected.emplace_back(valuesAddress("A"), kCueKeys);
    // Each timecode cue gets its cue keys, then its timecode keys, then one read each for
    // startTime, framerate and outputType, in that order.
    for (std::string id : {"T1", "T2"}) {
        expected.emplace_back(valuesAddress(id), kCueKeys);
        expected.emplace_back(valuesAddress(id), kTimecodeKeys);
        for (std::string key : {"startTime", "framerate", "outputType"})
            expected.emplace_back("/workspace/W1/cue_id/" + id + "/" + key, "");
    }
    EXPECT_EQ(std::vector<Request>(first + 1, sent.end()), expected);
}

// Twelve cues, where C2 is a timecode cue with no start in the fake. With all starts at t0,
// newest-first order keeps the listing's order.
TEST_F(QLabRunningCues, PollRefreshesTheNewestEightAndTheWholeListEveryFifthTick)
{
    Json cues = Json::array();
    for (int i = 1; i <= 12; ++i)
        cues.push_back(qlabCue("C" + std::to_string(i), std::to_string(i), i == 2 ? "Timecode" : "Audio"));
    fake.runningCues = cues;
    auto timing = fastTiming();
    timing.pollInterval = 15ms;
    connectClient(timing);
    // A list goes out with the first listing and after every fifth tick, so a third list means ten
    // ticks have been recorded.
    ASSERT_TRUE(fake.waitForAddress(kList, 3)) << "two poll lists after the first";

    // First listing: every cue once, the timecode cue with its settings and property reads.
    std::vector<Request> expected;
    for (int i = 1; i <= 12; ++i) {
        std::string id = "C" + std::to_string(i);
        expected.emplace_back(valuesAddress(id), kCueKeys);
        if (i == 2) {
            expected.emplace_back(valuesAddress(id), kTimecodeKeys);
            for (std::string key : {"startTime", "framerate", "outputType"})
                expected.emplace_back("/workspace/W1/cue_id/" + id + "/" + key, "");
        }
    }
    // Ten ticks: the first eight cues, the start-less timecode cue's settings without
    // property reads, and the whole list after every fifth tick.
    for (int tick = 1; tick <= 10; ++tick) {
        // Each tick asks C1 to C8, and that includes C2 although it is not in the running list.
        for (int i = 1; i <= 8; ++i) {
            std::string id = "C" + std::to_string(i);
            expected.emplace_back(valuesAddress(id), kCueKeys);
            // C2 still has no start, so each tick repeats its timecode keys, but the three
            // single-property reads are not asked again.
            if (i == 2)
                expected.emplace_back(valuesAddress(id), kTimecodeKeys);
        }
        if (tick % 5 == 0)
            expected.emplace_back(kList, "");
    }

    auto sent = requests(fake.received());
    auto first = std::find(sent.begin(), sent.end(), Request{kList, ""});
    // Only as many messages as expected are compared, so ticks after the tenth do not matter.
    ASSERT_GE(sent.end() - first, static_cast<std::ptrdiff_t>(expected.size()) + 1);
    EXPECT_EQ(std::vector<Request>(first + 1, first + 1 + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

// A and B share parent G and fold into it. C's parent L is a cue list, which ends the chain, so C
// stays as it is. G and L are each asked once with the parent keys, and ROOT is never asked.
TEST_F(QLabRunningCues, ChildrenCollapseIntoTheirGroupWhoseParentsAreFetchedOnce)
{
    fake.runningCues = Json::array({qlabCue("A", "1"), qlabCue("B", "2"), qlabCue("C", "3")});
    fake.cueValues["A"] = Json{{"parent", "G"}};
    fake.cueValues["B"] = Json{{"parent", "G"}};
    fake.cueValues["C"] = Json{{"parent", "L"}};
    fake.cueValues["G"] = Json{{"number", "10"}, {"name", "Scene"}, {"type", "Group"}, {"parent", "L"}};
    fake.cueValues["L"] = Json{{"number", ""}, {"name", "Main"}, {"type", "Cue List"}, {"parent", "ROOT"}};
    connectClient();
    ASSERT_TRUE(FakeQLab::waitFor([&] { return client->runningCues().size() == 2; }));
    ASSERT_TRUE(fake.waitForQuiet());

    // G takes A's place at the front, with its own label and the start of its children.
    EXPECT_EQ(cueIDs(client->runningCues()), (std::vector<std::string>{"G", "C"}));
    const QLabCue& group = client->runningCues().front();
    EXPECT_EQ(group.name, "Scene");
    EXPECT_EQ(group.startedAt, t0);
    auto sent = requests(fake.received());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Request{valuesAddress("G"), kParentKeys}), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Request{valuesAddress("L"), kParentKeys}), 1);
    EXPECT_EQ(fake.count(valuesAddress("ROOT")), 0U) << "a cue list ends the chain";
}

// G answers with an error status. It is asked only once while A stays listed, and A is shown
// alone.
TEST_F(QLabRunningCues, UnansweredParentStaysPendingUntilTheListEmpties)
{
    fake.runningCues = Json::array({qlabCue("A", "1")});
    fake.cueValues["A"] = Json{{"parent", "G"}};
    fake.cueValues["G"] = Json{{"type", "Group"}};
    fake.cueValueStatus["G"] = "error";
    auto timing = fastTiming();
    timing.pollInterval = 15ms;
    connectClient(timing);
    // Four values requests for A show that several 15 ms polls ran after G's failed answer.
    ASSERT_TRUE(fake.waitForAddress(valuesAddress("A"), 4)) << "polled values keep coming";
    EXPECT_EQ(fake.count(valuesAddress("G")), 1U);
    EXPECT_EQ(cueIDs(client->runningCues()), std::vector<std::string>{"A"});

    // An empty list clears the pending parent, so A's return asks for G again.
    fake.runningCues = Json::array();
    fake.notify("/update/workspace/W1");
    ASSERT_TRUE(FakeQLab::waitFor([&] { return client->runningCues().empty(); }));
    fake.runningCues = Json::array({qlabCue("A", "1")});
    fake.notify("/update/workspace/W1");
    EXPECT_TRUE(fake.waitForAddress(valuesAddress("G"), 2)) << "asked again after the list emptied";
}

// Every refresh here returns the same list as the first one, so nothing is published again. The
// three notices for A give only one further list request between them.
TEST_F(QLabRunningCues, EqualListsAreReportedOnce)
{
    fake.runningCues = Json::array({qlabCue("A", "1")});
    connectClient();
    for (int i = 0; i < 3; ++i)
        fake.notify("/update/workspace/W1/cue_id/A");
    ASSERT_TRUE(fake.waitForAddress(kList, 2));
    ASSERT_TRUE(fake.waitForQuiet());
    fake.notify("/update/workspace/W1");
    ASSERT_TRUE(fake.waitForAddress(kList, 3));
    ASSERT_TRUE(fake.waitForQuiet());
    EXPECT_EQ(published.size(), 1U);
}

// Simulating replaces the list at once. Even with a 10 ms poll, the only message that follows is
// the workspace disconnect.
TEST_F(QLabRunningCues, SimulatedListStartsNoPoll)
{
    auto timing = fastTiming();
    timing.pollInterval = 10ms;
    connectClient(timing);
    ASSERT_TRUE(fake.waitForQuiet());
    fake.clearReceived();
    QLabCue cue{.id = "S", .number = "1", .name = "Walk-in", .type = "Audio", .startedAt = t0};
    client->simulate(State::connecting, std::nullopt, {cue});
    EXPECT_EQ(client->runningCues(), QLabCues{cue});
    ASSERT_TRUE(fake.waitForQuiet(100));
    EXPECT_EQ(fake.receivedAddresses(), std::vector<std::string>{"/workspace/W1/disconnect"});
}

} // namespace
} // namespace viruro::test

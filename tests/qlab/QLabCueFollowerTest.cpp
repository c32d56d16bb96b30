/*
 * Drives QLabCueFollower through a recording link in place of a socket and checks when it asks for
 * values. It asks only with a workspace chosen, only for cues new to it, polls only while the
 * workspace is open, and sends nothing once stopped. The refresh and poll delays are 5 ms, so each
 * 30 ms wait spans several poll intervals.
 */
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "EventLoopWait.h"

#include "common/Clock.h"
#include "qlab/QLabCueFollower.h"

namespace viruro::test {
namespace {

using namespace std::chrono_literals;

// A link that records what the follower sends, with a workspace and an open state the test sets.
struct RecordingLink final : QLabCueFollower::Link {
    // The follower reads these through the overrides below, and the test changes them between
    // steps.
    std::optional<std::string> workspace;
    bool open = false;
    std::vector<std::string> sent;

    const std::optional<std::string>& workspaceID() const override { return workspace; }
    bool isWorkspaceOpen() const override { return open; }
    // Only the address is recorded. Arguments are not compared here.
    void send(const OSCMessage& message) override { sent.push_back(message.address); }
};

// Builds a list answer for workspace W, using each id as the cue's number as well.
QLabReply runningCuesReply(const std::vector<std::string>& ids)
{
    Json cues = Json::array();
    for (const std::string& id : ids)
        cues.push_back(Json{{"uniqueID", id}, {"number", id}, {"name", "Cue " + id}, {"type", "Audio"}});
    return QLabReply{
        .address = "/workspace/W/runningOrPausedCues/shallow", .workspaceID = "W", .status = "ok", .data = cues};
}

// The other timing fields keep their defaults.
QLabClientTiming quickTiming()
{
    QLabClientTiming timing;
    timing.updateRefreshDelay = 5ms;
    timing.pollInterval = 5ms;
    return timing;
}

TEST(QLabCueFollower, AsksOnlyOverALinkWithAWorkspaceAndPollsOnlyWhileItIsOpen)
{
    ManualClock clock;
    RecordingLink link;
    QLabCueFollower follower(link, quickTiming(), clock);

    follower.handle(runningCuesReply({"A"}));
    ASSERT_EQ(follower.runningCues().size(), 1u) << "a list is shown whatever the link";
    EXPECT_TRUE(link.sent.empty()) << "nothing is asked while no workspace is chosen";

    link.workspace = "W";
    follower.handle(runningCuesReply({"A", "B"}));
    EXPECT_EQ(link.sent, std::vector<std::string>{"/workspace/W/cue_id/B/valuesForKeys"}) << "only the new cue";
    link.sent.clear();
    QTest::qWait(30);
    EXPECT_TRUE(link.sent.empty()) << "no poll while the workspace is not open";

    // Publishing an empty list and then answering with A, while the workspace is open, has to lead
    // to at least three sends. The assertion's message names the poll of A's values as their
    // source.
    link.open = true;
    follower.publish({});
    follower.handle(runningCuesReply({"A"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.sent.size() >= 3; }, test::patienceMilliseconds)) << "the poll asks for A's values";

    // The follower is stopped right after a workspace change. The 30 ms wait then covers six poll
    // intervals in which nothing may be sent.
    follower.workspaceChanged();
    follower.stop();
    link.sent.clear();
    QTest::qWait(30);
    EXPECT_TRUE(link.sent.empty()) << "a stopped follower neither refreshes nor polls";
}

} // namespace
} // namespace viruro::test

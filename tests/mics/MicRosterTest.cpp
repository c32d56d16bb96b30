/*
 * Checks MicRoster, which turns channel reports and receiver events into a list of issues read at
 * a given time. Each test builds a fresh roster and feeds it reports timed with at(seconds). It
 * reads the list back through shown(), which prints each issue as its name plus the raw number of
 * its kind. From the cases, 0 is a dropout, 1 a receiver offline, 2 low signal and 3 low battery.
 * Cleared issues stay for a three-second hold.
 */
#include <string>
#include <vector>


#include <gtest/gtest.h>

#include "TestDates.h"
#include "mics/MicRoster.h"

using namespace viruro;
using viruro::test::at;

namespace {

using Kind = MicIssue::Kind;

// Fills the report in the order key, name, signal, low, battery; both warning flags default to
// off, so report(k, n, true) is a healthy channel.
MicChannelReport report(const std::string& key, const std::string& name, bool signal, bool low = false, bool battery = false)
{
    return MicChannelReport{key, name, signal, low, battery};
}

// The issues as "name kind" words, in list order.
std::vector<std::string> shown(const MicRoster& roster, double seconds)
{
    std::vector<std::string> words;
    for (const MicIssue& issue : roster.issues(at(seconds)))
        words.push_back(issue.name + " " + std::to_string(rawValue(issue.kind)));
    return words;
}

using Words = std::vector<std::string>;

} // namespace

TEST(MicRoster, ChannelFlagsRaiseIssuesOnlyAfterTheChannelHadSignal)
{
    struct Case {
        const char* what;
        std::vector<MicChannelReport> reports;
        bool warnsAboutLowBattery;
        Words expected;
    };
    const Case cases[] = {
        {"never had signal, every flag set", {report("r#1", "Vox", false, true, true)}, true, {}},
        {"signal then none: dropout", {report("r#1", "Vox", true), report("r#1", "Vox", false)}, true, {"Vox 0"}},
        {"lost signal hides low signal and battery", {report("r#1", "Vox", true), report("r#1", "Vox", false, true, true)},
            true, {"Vox 0"}},
        {"low signal and battery together", {report("r#1", "Vox", true, true, true)}, true, {"Vox 2", "Vox 3"}},
        {"battery warnings off", {report("r#1", "Vox", true, true, true)}, false, {"Vox 2"}},
        {"healthy", {report("r#1", "Vox", true)}, true, {}},
    };
    // Each case gets its own roster so one case's issues cannot leak into the next; the battery
    // switch is set before any update because it only takes effect at a refresh.
    for (const Case& c : cases) {
        MicRoster roster;
        roster.warnsAboutLowBattery = c.warnsAboutLowBattery;
        for (const MicChannelReport& r : c.reports)
            roster.update(r, at(0));
        EXPECT_EQ(shown(roster, 0), c.expected) << c.what;
    }
}

TEST(MicRoster, ClearedIssuesStayForStrictlyLessThanTheHoldTime)
{
    MicRoster roster;
    roster.update(report("r#1", "Vox", true), at(0));
    roster.update(report("r#1", "Vox", false), at(1));
    roster.update(report("r#1", "Vox", true), at(10)); // cleared at 10
    // Cleared at 10 with a three-second hold: the dropout still shows at 12.9 and is gone at
    // exactly 13.0, so the end of the hold is exclusive.
    EXPECT_EQ(shown(roster, 12.9), Words{"Vox 0"});
    EXPECT_EQ(shown(roster, 13.0), Words{});
    // A refresh exactly at the end of the hold drops the entry too.
    MicRoster other;
    other.update(report("r#1", "Vox", true), at(0));
    other.update(report("r#1", "Vox", false), at(0));
    other.update(report("r#1", "Vox", true), at(10));
    // An update for another channel at 13 prunes r#1's held dropout, whose hold ends at 13; the
    // prune is permanent, as the query at 12 below shows.
    other.update(report("r#2", "Gtr", true), at(13));
    EXPECT_EQ(shown(other, 12.0), Words{}); // gone for good, even asked about an earlier time
}

TEST(MicRoster, OngoingIssuesKeepTheirStartAndReturningOnesStartAnew)
{
    MicRoster roster;
    roster.update(report("r#1", "Vox", true), at(0));
    roster.update(report("r#1", "Vox", false), at(1));
    roster.update(report("r#1", "Vox", false), at(2));
    roster.update(report("r#1", "Lead Vox", false), at(3)); // renamed while raised
    auto issues = roster.issues(at(3));
    ASSERT_EQ(issues.size(), 1u);
    // Lost-signal reports at 2 and 3 leave the start at the first report at 1.
    EXPECT_EQ(issues[0].since, at(1));
    EXPECT_EQ(issues[0].name, "Lead Vox");

    roster.update(report("r#1", "Vox 2", true), at(5)); // cleared; renamed while held
    issues = roster.issues(at(6));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].name, "Lead Vox"); // a held issue keeps the name it cleared with

    roster.update(report("r#1", "Vox 2", false), at(6)); // back within the hold
    issues = roster.issues(at(6));
    ASSERT_EQ(issues.size(), 1u);
    // The id joins the channel key and the raw kind with a bar, so a returning dropout on r#1 has
    // the same id while its start moves to 6.
    EXPECT_EQ(issues[0].id(), "r#1|0");
    EXPECT_EQ(issues[0].since, at(6));
}

TEST(MicRoster, SwitchingBatteryWarningsOffTakesEffectAtTheNextRefreshAndHolds)
{
    MicRoster roster;
    roster.update(report("r#1", "Vox", true, false, true), at(0));
    roster.warnsAboutLowBattery = false;
    // Turning warnings off does nothing until the next update; the refresh at 1 clears the battery
    // issue and holds it until 4.
    EXPECT_EQ(shown(roster, 1), Words{"Vox 3"});
    roster.update(report("r#2", "Gtr", true), at(1));
    EXPECT_EQ(shown(roster, 3.9), Words{"Vox 3"});
    EXPECT_EQ(shown(roster, 4), Words{});
}

TEST(MicRoster, OfflineReceiversKeepTheirFirstRecordAndHoldAfterComingBack)
{
    MicRoster roster;
    roster.receiverCameBack("R", at(0)); // not recorded: only refreshes
    roster.receiverWentOffline("R", "Rack A", at(1));
    roster.receiverWentOffline("R", "Other name", at(2));
    auto issues = roster.issues(at(2));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (MicIssue{"R", "Rack A", Kind::receiverOffline, at(1)}));
    roster.receiverCameBack("R", at(4));
    EXPECT_EQ(shown(roster, 6.9), Words{"Rack A 1"});
    EXPECT_EQ(shown(roster, 7), Words{});
}

TEST(MicRoster, RemovingAReceiverDropsAllItsIssuesAtOnceAndNoOtherReceiversIssues)
{
    MicRoster roster;
    roster.update(report("A#1", "A1", true), at(0));
    roster.update(report("A#1", "A1", false), at(0));
    roster.update(report("A#2", "A2", true), at(0));
    roster.update(report("A#2", "A2", false), at(0));
    roster.update(report("A#2", "A2", true), at(1)); // held
    roster.receiverWentOffline("A", "Rack A", at(1));
    roster.update(report("B#1", "B1", true), at(0));
    roster.update(report("B#1", "B1", false), at(1));
    // Keys starting "A#" belong to receiver A, so its raised dropout, held dropout, offline entry
    // and channel names all go, while B's dropout stays.
    roster.removeReceiver("A", at(2));
    EXPECT_EQ(shown(roster, 2), Words{"B1 0"});
    EXPECT_EQ(roster.channelNames(), std::vector<std::string>{"B1"});
}

TEST(MicRoster, IssuesSortByKindThenByCharacterCode)
{
    MicRoster roster;
    roster.receiverWentOffline("X", "Rack", at(0));
    for (auto [key, name] : {std::pair{"1#1", "b low"}, {"1#2", "Bat"}, {"1#3", "a"}, {"1#4", "A"}}) {
        roster.update(report(key, name, true), at(0));
        // On the second report "b low" loses signal, the others keep it and report low signal, and
        // only "Bat" also reports low battery.
        roster.update(report(key, name, std::string(name) != "b low", true, std::string(name) == "Bat"), at(0));
    }
    // Dropouts (capital before small), not responding, low signal, low battery.
    EXPECT_EQ(shown(roster, 0), (Words{"b low 0", "Rack 1", "A 2", "Bat 2", "a 2", "Bat 3"}));
}

TEST(MicRoster, ChannelNamesAreDistinctNonEmptyAndInFileBrowserOrder)
{
    MicRoster roster;
    int channel = 0;
    for (const char* name : {"Ch 10", "Ch 2", "", "ch 1", "Ch 2"})
        roster.update(report("r#" + std::to_string(++channel), name, false), at(0));
    // The empty name is dropped and the duplicate "Ch 2" shows once. Names compare without case
    // and read digit runs as numbers, so 2 comes before 10.
    EXPECT_EQ(roster.channelNames(), (std::vector<std::string>{"ch 1", "Ch 2", "Ch 10"}));
    roster.update(report("r#1", "Ch 3", false), at(0)); // renamed
    // Renaming r#1 replaces "Ch 10" instead of adding a fourth name.
    EXPECT_EQ(roster.channelNames(), (std::vector<std::string>{"ch 1", "Ch 2", "Ch 3"}));
}

/*
 * Checks the mic record types: MicReceiver's JSON encoding, decoding and kinds, MicChannelReport's
 * channel keys, and MicIssue's ids, JSON form, equality and kind ordering. A fixed identifier and
 * its upper-case text let each expected string be built by concatenation.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "mics/MicChannelReport.h"
#include "mics/MicIssue.h"
#include "mics/MicReceiver.h"
#include "TestDates.h"

using namespace viruro;
using viruro::test::at;

namespace {

const Uuid receiverID = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
// The upper-case text of receiverID, which both key() and the JSON id are expected to use.
const std::string receiverKey = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

} // namespace

TEST(MicReceiver, RoundTripsThroughJsonWithAnUpperCaseIdAndAnEmptyLabel)
{
    MicReceiver receiver{receiverID, MicReceiver::Kind::ewdx, "rx-a.local", ""};
    Json json = receiver.toJson();
    // Members come out in the order id, kind, host, label, and an empty label is still written.
    EXPECT_EQ(json::dump(json), R"({"id":")" + receiverKey + R"(","kind":"ewdx","host":"rx-a.local","label":""})");
    EXPECT_EQ(MicReceiver::fromJson(json::parse(json::dump(json))), receiver);
    EXPECT_EQ(receiver.key(), receiverKey);
}

TEST(MicReceiver, DecodingFailsOnAnyUnusableMember)
{
    // Each entry lacks a member, has one of the wrong type or value, or is not an object at all.
    const char* bad[] = {
        R"({"kind":"g4","host":"h","label":""})",                                   // no id
        R"({"id":"not-a-uuid","kind":"g4","host":"h","label":""})",                 // id not a UUID
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"G4","host":"h","label":""})", // kind is case-sensitive
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"g4","host":1,"label":""})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"g4","host":"h"})",    // label is required
        R"(["E621E1F8-C36C-495A-93FC-0C247A3E6E5F"])",
    };
    for (const char* text : bad)
        EXPECT_THROW(MicReceiver::fromJson(json::parse(text)), JsonDecodingError) << text;
}

TEST(MicReceiver, KindsHaveTheirRawValuesTitlesAndPickerOrder)
{
    // g4 comes first in picker order.
    EXPECT_EQ(allMicReceiverKinds[0], MicReceiver::Kind::g4);
    EXPECT_EQ(title(MicReceiver::Kind::g4), "ew G4");
    EXPECT_EQ(title(MicReceiver::Kind::ewdx), "EW-DX");
    EXPECT_EQ(micReceiverKindFromRawValue("ewdx"), MicReceiver::Kind::ewdx);
    EXPECT_EQ(micReceiverKindFromRawValue("EWDX"), std::nullopt);
}

TEST(MicChannelReport, ChannelKeysCountFromOneAfterTheUpperCaseIdentifier)
{
    // The channel number follows '#' unpadded, so 64 gives "#64".
    EXPECT_EQ(MicChannelReport::channelKey(receiverID, 1), receiverKey + "#1");
    EXPECT_EQ(MicChannelReport::channelKey(receiverID, 64), receiverKey + "#64");
}

TEST(MicIssue, IdJoinsKeyAndKindRawValue)
{
    MicIssue battery{receiverKey + "#2", "Vox 2", MicIssue::Kind::lowBattery, at(0)};
    // The id is the key, '|', then the kind's raw value: lowBattery gives 3 and receiverOffline
    // gives 1.
    EXPECT_EQ(battery.id(), receiverKey + "#2|3");
    MicIssue offline{receiverKey, "Rack A", MicIssue::Kind::receiverOffline, at(0)};
    EXPECT_EQ(offline.id(), receiverKey + "|1");
}

TEST(MicIssue, RoundTripsThroughJsonWithReferenceDateSeconds)
{
    MicIssue issue{"demo#3", "VARNOCK", MicIssue::Kind::dropout, DateText::fromReferenceSeconds(123.25)};
    Json json = issue.toJson();
    // Kind is written as its raw number, 0 for dropout, and since as reference-date seconds.
    EXPECT_EQ(json::dump(json), R"({"key":"demo#3","name":"VARNOCK","kind":0,"since":123.25})");
    // Member order does not matter when decoding, and unknown members such as "extra" are ignored.
    EXPECT_EQ(MicIssue::fromJson(json::parse(R"({"since":123.25,"extra":[1],"kind":0,"name":"VARNOCK","key":"demo#3"})")),
        issue);
}

TEST(MicIssue, DecodingFailsOnUnknownKindsAndMissingMembers)
{
    // Only integer kinds 0 to 3 decode, and since is required and must be a number.
    const char* bad[] = {
        R"({"key":"k","name":"n","kind":4,"since":0})",
        R"({"key":"k","name":"n","kind":-1,"since":0})",
        R"({"key":"k","name":"n","kind":"dropout","since":0})",
        R"({"key":"k","name":"n","kind":0.5,"since":0})",
        R"({"key":"k","name":"n","kind":0})",
        R"({"key":"k","name":"n","kind":0,"since":"2026-01-01T00:00:00Z"})",
        R"({"name":"n","kind":0,"since":0})",
    };
    for (const char* text : bad)
        EXPECT_THROW(MicIssue::fromJson(json::parse(text)), JsonDecodingError) << text;
}

TEST(MicIssue, EqualityIncludesTheExactStartAndKindsSortByRawValue)
{
    MicIssue a{"k#1", "A", MicIssue::Kind::dropout, at(1)};
    MicIssue b = a;
    // A start differing by only 0.001 s already makes the issues unequal.
    b.since = at(1.001);
    EXPECT_NE(a, b);
    EXPECT_NE(std::vector<MicIssue>{a}, std::vector<MicIssue>{b});

    std::vector<MicIssue::Kind> kinds{MicIssue::Kind::lowBattery, MicIssue::Kind::dropout, MicIssue::Kind::lowSignal,
        MicIssue::Kind::receiverOffline};
    std::sort(kinds.begin(), kinds.end());
    // Sorting the enum orders the kinds by raw value, which matches allMicIssueKinds.
    EXPECT_EQ(kinds, (std::vector<MicIssue::Kind>(allMicIssueKinds.begin(), allMicIssueKinds.end())));
    EXPECT_EQ(micIssueKindFromRawValue(3), MicIssue::Kind::lowBattery);
    EXPECT_EQ(micIssueKindFromRawValue(4), std::nullopt);
    EXPECT_EQ(title(MicIssue::Kind::receiverOffline), "Not responding");
}

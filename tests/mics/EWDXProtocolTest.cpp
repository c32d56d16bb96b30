/*
 * Tests the parser that turns one JSON state message into per-channel state. apply reads each key
 * as a resource path, optionally led by /api/, and takes the channel index from it. It updates a
 * ChannelStates map and returns the set of channels it touched. Warnings on the channel and
 * transmitter paths derive the signal, low-signal and low-battery flags, and an object at
 * /channel/N can set the name. channelCount picks two or four channels from the product string,
 * and subscriptionPaths lists the four resources followed for each channel.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "mics/EWDXProtocol.h"

using namespace viruro;
using namespace viruro::EWDXProtocol;

TEST(EWDXProtocol, UnusableMessagesTouchNothing)
{
    // Each message fails one of three ways: it does not parse as a JSON object, its path does not
    // split into a known resource and an index from 0 to 63, or it names a resource apply does not
    // follow. Every one must leave the map empty and return no channels.
    const char* messages[] = {
        "", "not json", "[1,2]", "\"/channel/0/warnings\"", "{\"/channel/0/warnings\": [}",
        R"({"/channel": []})",                          // one component
        R"({"/channel/x/warnings": []})",               // index not a number
        R"({"/channel/1.5/warnings": []})",
        R"({"/channel/-1/warnings": []})",              // out of range
        R"({"/channel/64/warnings": []})",
        R"({"/channel/99999999999999999999/warnings": []})",
        R"({"/channel/0/signalQualityIndicator": 3})",  // not followed
        R"({"/device/0": {"name": "x"}})",
        R"({"/Channel/0/warnings": []})",               // case-sensitive
        R"({"api/channel/0/warnings": []})",            // "/api/" only at the start
    };
    for (const char* message : messages) {
        ChannelStates states;
        EXPECT_EQ(EWDXProtocol::apply(message, states), std::set<int>{}) << message;
        EXPECT_TRUE(states.empty()) << message;
    }
}

TEST(EWDXProtocol, WarningsDeriveTheChannelFlags)
{
    struct Case {
        const char* message;
        int channel;
        bool hasSignal, lowSignal, lowBattery;
    };
    // A mixed array counts as no warnings, so channel 0 still has signal. Transmitter warnings
    // alone leave the channel without signal. A leading plus sign in the index is accepted.
    const Case cases[] = {
        {R"({"/channel/0/warnings": []})", 0, true, false, false},
        {R"({"/channel/0/warnings": null})", 0, true, false, false},
        {R"({"/channel/1/warnings": ["NoLink", "LowSignal"]})", 1, false, true, false},
        {R"({"/channel/0/warnings": ["NoLink", 3]})", 0, true, false, false}, // a mixed array is no warning
        {R"({"/transmitters/0/warnings": ["LowBattery"]})", 0, false, false, true}, // channel not heard yet
        {R"({"/api/channel/63/warnings": ["LowSignal"], "/api/transmitters/63/warnings": ["LowBattery"]})", 63, true,
            true, true},
        {R"({"/channel/+2/warnings": []})", 2, true, false, false},
    };
    for (const Case& c : cases) {
        ChannelStates states;
        EXPECT_EQ(EWDXProtocol::apply(c.message, states), std::set<int>{c.channel}) << c.message;
        const ChannelState& state = states[c.channel];
        EXPECT_EQ(state.hasSignal(), c.hasSignal) << c.message;
        EXPECT_EQ(state.lowSignal(), c.lowSignal) << c.message;
        EXPECT_EQ(state.lowBattery(), c.lowBattery) << c.message;
    }
}

TEST(EWDXProtocol, NamesAreKeptUntilANonEmptyOneReplacesThem)
{
    ChannelStates states;
    EXPECT_EQ(EWDXProtocol::apply(R"({"/channel/0": {"name": "Vox"}, "/channel/1": {"frequency": 1}})", states), (std::set<int>{0, 1}));
    EXPECT_EQ(states[0].name, "Vox");
    // A channel object without a name is still returned as touched but leaves that state at its
    // default.
    EXPECT_EQ(states[1], ChannelState{});
    // An empty name or a value that is no object still touches the channel.
    EXPECT_EQ(EWDXProtocol::apply(R"({"/channel/0": {"name": ""}})", states), std::set<int>{0});
    EXPECT_EQ(EWDXProtocol::apply(R"({"/channel/0": "Lead"})", states), std::set<int>{0});
    EXPECT_EQ(states[0].name, "Vox");
    EWDXProtocol::apply(R"({"/channel/0/warnings": ["NoLink"]})", states);
    EWDXProtocol::apply(R"({"/channel/0": {"name": "Lead"}})", states);
    EXPECT_EQ(states[0].name, "Lead");
    EXPECT_TRUE(states[0].hasReported); // never returns to false
    EXPECT_EQ(states[0].channelWarnings, std::set<std::string>{"NoLink"});
}

TEST(EWDXProtocol, ChannelCountAndSubscriptionPaths)
{
    // The text 4ch in any case, with no space before ch, selects four channels; "4 CH" or no
    // marker falls back to two.
    for (const char* product : {"EW-DX EM 4 Dante 4CH", "em 4ch", "x4Ch"})
        EXPECT_EQ(channelCount(product), 4) << product;
    for (const char* product : {"EW-DX EM 2", "", "4 CH"})
        EXPECT_EQ(channelCount(product), 2) << product;
    // The four paths for a channel come in a fixed order, which the receiver client's subscription
    // body repeats for every channel.
    auto paths = subscriptionPaths(1);
    EXPECT_EQ(paths[0], "/channel/1/warnings");
    EXPECT_EQ(paths[1], "/transmitters/1/warnings");
    EXPECT_EQ(paths[2], "/channel/1");
    EXPECT_EQ(paths[3], "/channel/1/signalQualityIndicator");
}

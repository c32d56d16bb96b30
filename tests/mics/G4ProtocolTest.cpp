/*
 * Tests the text status protocol. apply splits a datagram into lines at carriage returns, newlines
 * and semicolons and updates a Status from each line whose first word is a known keyword. It
 * stamps lastHeard and returns true only when a line was recognised. Name, RF, Bat and Msg set the
 * name, level and pilot, battery and warnings; hasSignal, lowSignal and lowBattery derive from
 * these. push builds the carriage-return-terminated request.
 */
#include <gtest/gtest.h>

#include "TestDates.h"
#include "mics/G4Protocol.h"

using namespace viruro;
using namespace viruro::G4Protocol;
using viruro::test::at;

TEST(G4Protocol, DatagramsWithoutARecognisedLineChangeNothing)
{
    // Blank text, bare separators, unknown words and a lowercase keyword are all ignored, and
    // lastHeard keeps its old value.
    for (const char* text : {"", "\r\n;;\r", "   ", "Hello there", "name Vox", "Unknown 1 2 3\rAlso 4"}) {
        Status status;
        status.lastHeard = at(1);
        Status before = status;
        EXPECT_FALSE(G4Protocol::apply(text, status, at(2))) << text;
        EXPECT_EQ(status, before) << text;
    }
}

TEST(G4Protocol, LinesSeparatedByReturnsAndSemicolonsApplyInOrder)
{
    Status status;
    // Runs of spaces collapse to one in the name, the RF line's third value sets the pilot, and OK
    // in a Msg line is not stored.
    EXPECT_TRUE(G4Protocol::apply("Name  Lead   Vox \rRF -62 12 1;Bat 3\nMsg Low_RF_Signal Low_Battery OK\r", status, at(5)));
    EXPECT_EQ(status.name, "Lead Vox");
    EXPECT_EQ(status.rfLevel, -62);
    EXPECT_EQ(status.pilot, true);
    EXPECT_EQ(status.battery, 3);
    EXPECT_EQ(status.warnings, (std::set<std::string>{"Low_RF_Signal", "Low_Battery"}));
    EXPECT_EQ(status.lastHeard, at(5));
    EXPECT_TRUE(status.hasSignal());
    EXPECT_TRUE(status.lowSignal());
    EXPECT_TRUE(status.lowBattery());
}

TEST(G4Protocol, EachKeywordUpdatesItsFields)
{
    struct Case {
        const char* text;
        Status expected;
    };
    Status start;
    start.name = "Vox";
    start.rfLevel = 40;
    start.pilot = true;
    start.battery = 2;
    start.warnings = {"RF_Mute"};
    // Each expected status starts from the same values and gets lastHeard at(1), which every
    // recognised datagram sets.
    auto with = [&](auto change) {
        Status s = start;
        change(s);
        s.lastHeard = at(1);
        return s;
    };
    const Case cases[] = {
        {"Name", with([](Status& s) { s.name.reset(); })},
        {"RF 50 3 0", with([](Status& s) { s.rfLevel = 50; s.pilot = false; })},
        {"RF 50", with([](Status& s) { s.rfLevel = 50; })},
        {"RF +50 1", with([](Status& s) { s.rfLevel = 50; })},
        {"RF high 3 1", with([](Status& s) { s.rfLevel.reset(); })},
        {"RF", with([](Status& s) { s.rfLevel.reset(); })},
        {"RF 99999999999999999999", with([](Status& s) { s.rfLevel.reset(); })},
        {"Bat ?", with([](Status& s) { s.battery.reset(); })},
        {"Bat -1", with([](Status& s) { s.battery = -1; })},
        {"Msg OK", with([](Status& s) { s.warnings.clear(); })},
        {"Msg", with([](Status& s) { s.warnings.clear(); })},
        {"Push 60 500 7", with([](Status&) {})},
        {"Frequency 518200", with([](Status&) {})},
    };
    for (const Case& c : cases) {
        Status status = start;
        EXPECT_TRUE(G4Protocol::apply(c.text, status, at(1))) << c.text;
        EXPECT_EQ(status, c.expected) << c.text;
    }
}

TEST(G4Protocol, MutedOrLevellessChannelsHaveNoSignal)
{
    Status status;
    // RF_Mute among the warnings removes the signal despite a level. Clearing the warnings
    // restores it, and an unreadable level removes it again.
    G4Protocol::apply("RF 40\rMsg RF_Mute", status, at(0));
    EXPECT_FALSE(status.hasSignal());
    G4Protocol::apply("Msg OK", status, at(0));
    EXPECT_TRUE(status.hasSignal());
    G4Protocol::apply("RF x", status, at(0));
    EXPECT_FALSE(status.hasSignal());
}

TEST(G4Protocol, PushRequests)
{
    // The three arguments are written in order as decimal numbers, zeros included.
    EXPECT_EQ(push(60, 500, 7), "Push 60 500 7\r");
    EXPECT_EQ(push(0, 0, 0), "Push 0 0 0\r");
}

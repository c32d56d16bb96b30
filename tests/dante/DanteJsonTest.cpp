/*
 * Checks that Dante devices and events convert to JSON and back: the exact text written, which
 * keys appear and in what order, equality after reading the text back, and that reading a
 * malformed object throws JsonDecodingError.
 */
#include <gtest/gtest.h>

#include "dante/DanteDevice.h"
#include "dante/DanteEvent.h"
#include "TestDates.h"

namespace viruro {
namespace {

using test::utc;

TEST(DanteDeviceJson, LeavesOutAbsentDetailsAndReadsBackEqual)
{
    DanteDevice bare{.id = "Stage-Box-1",
        .isOnline = false,
        .firstSeen = utc("2001-01-01T00:01:00Z"),
        .lastChange = utc("2026-03-14T20:15:42.25Z")};
    // Dates are written as seconds from 2001-01-01T00:00:00Z, so a first sighting one minute after
    // it becomes 60.0. The optional details, all unset here, are left out rather than written as
    // null.
    Json json = bare.toJson();
    EXPECT_EQ(json::dump(json), R"({"id":"Stage-Box-1","isOnline":false,"firstSeen":60.0,"lastChange":795212142.25})");
    EXPECT_EQ(DanteDevice::fromJson(json), bare);

    DanteDevice full = bare;
    full.model = "DX168";
    full.manufacturer = "Allen & Heath";
    full.firmware = "4.2.1";
    full.address = "fe80::1";
    full.isOnline = true;
    full.lastChange = Date{Seconds(1'772'000'123.456789)}; // clock dates keep every bit
    // Dumping and parsing again checks that the written text, not just the in-memory Json value,
    // carries every detail and the fractional date.
    Json fullJson = json::parse(json::dump(full.toJson()));
    std::vector<std::string> keys;
    // items() is expected to yield keys in written order, so this list fixes the order toJson
    // uses, with the four optional details between id and isOnline.
    for (const auto& item : fullJson.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "model", "manufacturer", "firmware", "address", "isOnline", "firstSeen", "lastChange"}));
    EXPECT_EQ(DanteDevice::fromJson(fullJson), full);
}

TEST(DanteDeviceJson, NullDetailsReadAsAbsent)
{
    // Null details must read exactly as absent ones, and whole-number dates are accepted as well
    // as fractional ones.
    auto json = json::parse(
        R"({"id":"A","model":null,"manufacturer":null,"firmware":null,"address":null,"isOnline":true,"firstSeen":1,"lastChange":2})");
    DanteDevice device = DanteDevice::fromJson(json);
    EXPECT_FALSE(device.model || device.manufacturer || device.firmware || device.address);
    EXPECT_EQ(device.lastChange, DateText::fromReferenceSeconds(2));
}

TEST(DanteDeviceJson, AMissingOrMistypedFieldFailsTheWholeDevice)
{
    // Each entry either lacks one of the four required keys, gives a required or optional key the
    // wrong JSON type, writes a date as text instead of a number, or is not an object at all.
    const char* bad[] = {
        R"({"isOnline":true,"firstSeen":1,"lastChange":2})",
        R"({"id":"A","firstSeen":1,"lastChange":2})",
        R"({"id":"A","isOnline":true,"lastChange":2})",
        R"({"id":"A","isOnline":true,"firstSeen":1})",
        R"({"id":7,"isOnline":true,"firstSeen":1,"lastChange":2})",
        R"({"id":"A","isOnline":"yes","firstSeen":1,"lastChange":2})",
        R"({"id":"A","isOnline":true,"firstSeen":"2001-01-01T00:00:00Z","lastChange":2})",
        R"({"id":"A","model":5,"isOnline":true,"firstSeen":1,"lastChange":2})",
        R"(["A"])",
    };
    for (const char* text : bad)
        EXPECT_THROW(DanteDevice::fromJson(json::parse(text)), JsonDecodingError) << text;
}

TEST(DanteEventJson, WritesEveryKeyAndReadsBackEqual)
{
    auto id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    DanteEvent event{id, "Amp-Rack-L", DanteEvent::Kind::returned, utc("2001-01-01T00:00:30.5Z")};
    Json json = event.toJson();
    // The id comes out in upper case although it was parsed from lower case, and kind is written
    // as the name of its enum case.
    EXPECT_EQ(json::dump(json),
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","device":"Amp-Rack-L","kind":"returned","date":30.5})");
    EXPECT_EQ(DanteEvent::fromJson(json), event);

    event.kind = DanteEvent::Kind::droppedOut;
    EXPECT_EQ(event.toJson()["kind"], "droppedOut");
    EXPECT_EQ(DanteEvent::fromJson(event.toJson()), event);
}

TEST(DanteEventJson, AnUnknownOrMissingKindOrKeyFailsToRead)
{
    // Kind names are matched exactly, so a wrong letter case, a number or an unknown name fails.
    // So does an id that is no UUID, or any of the four keys left out.
    const char* bad[] = {
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","device":"A","date":1})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","device":"A","kind":"wentAway","date":1})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","device":"A","kind":"DroppedOut","date":1})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","device":"A","kind":0,"date":1})",
        R"({"id":"not-a-uuid","device":"A","kind":"returned","date":1})",
        R"({"device":"A","kind":"returned","date":1})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"returned","date":1})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","device":"A","kind":"returned"})",
    };
    for (const char* text : bad)
        EXPECT_THROW(DanteEvent::fromJson(json::parse(text)), JsonDecodingError) << text;
}

} // namespace
} // namespace viruro

/*
 * Tests DanteRoster, which tracks devices by name from advertisements (seen), losses (lost) and
 * addresses (setAddress), and logs drop-outs and returns as events. Each test drives a roster with
 * those calls at dates made by at(). It then checks the device map, the event list or the sorted
 * views. The tests pin these rules: a new name logs no event, and only online-to-offline and
 * offline-to-online changes are logged. The log is newest first and trimmed to 200 by the roster's
 * own logging, and a device removed while offline comes back as new.
 */
#include <gtest/gtest.h>

#include "dante/DanteRoster.h"
#include "TestDates.h"

namespace viruro {
namespace {

using test::at;
using Kind = DanteEvent::Kind;

// Collects each device's id in the given order, so sorted views can be compared as plain string
// lists.
std::vector<std::string> names(const std::vector<DanteDevice>& devices)
{
    std::vector<std::string> out;
    for (const auto& device : devices)
        out.push_back(device.id);
    return out;
}

// The kinds of the roster's events in stored order, which the tests below show to be newest first.
std::vector<Kind> kinds(const DanteRoster& roster)
{
    std::vector<Kind> out;
    for (const auto& event : roster.events())
        out.push_back(event.kind);
    return out;
}

TEST(DanteRoster, ANewNameIsOnlineWithoutEventOrDetails)
{
    DanteRoster roster;
    // The detail map is empty, so every optional detail below stays unset.
    roster.seen("Stage-Box-1", {}, at(10));

    ASSERT_EQ(roster.devices().size(), 1u);
    const DanteDevice& device = roster.devices().at("Stage-Box-1");
    EXPECT_EQ(device.name(), "Stage-Box-1");
    EXPECT_TRUE(device.isOnline);
    EXPECT_FALSE(device.model || device.manufacturer || device.firmware || device.address);
    EXPECT_EQ(device.firstSeen, at(10));
    EXPECT_EQ(device.lastChange, at(10));
    EXPECT_TRUE(roster.events().empty());
    // KeepsTheNewestTwoHundredEvents relies on this limit of 200.
    EXPECT_EQ(roster.eventLimit(), 200u);
}

TEST(DanteRoster, ALaterAdvertisementRefreshesOnlyTheDetailsItCarries)
{
    DanteRoster roster;
    // As the checks below show, "model" maps to model, "mf" to manufacturer and "router_vers" to
    // firmware.
    roster.seen("Amp", {{"model", "D80"}, {"mf", "d&b"}, {"router_vers", "4.2.1"}}, at(0));
    roster.setAddress("192.168.1.24", "Amp");

    // Only "mf" is carried, so model and firmware keep their first values and the address set in
    // between survives.
    roster.seen("Amp", {{"mf", "d&b audiotechnik"}}, at(5));
    const DanteDevice& device = roster.devices().at("Amp");
    EXPECT_EQ(device.model, "D80");
    EXPECT_EQ(device.manufacturer, "d&b audiotechnik");
    EXPECT_EQ(device.firmware, "4.2.1");
    EXPECT_EQ(device.address, "192.168.1.24");
    EXPECT_EQ(device.firstSeen, at(0));
    EXPECT_EQ(device.lastChange, at(0)) << "an online device seen again has not changed state";

    // The model changes, but an online device seen again still logs no event.
    roster.seen("Amp", {{"model", "D20"}}, at(6));
    EXPECT_EQ(roster.devices().at("Amp").model, "D20");
    EXPECT_TRUE(roster.events().empty());
}

TEST(DanteRoster, DropoutAndReturnAreLoggedNewestFirst)
{
    DanteRoster roster;
    // A name the roster never saw makes no device and no event; the size check below counts only
    // Amp's drop-out.
    roster.lost("Unknown", at(0));
    roster.seen("Amp", {}, at(0));
    roster.lost("Amp", at(3));
    // A second loss of an offline device logs nothing and keeps lastChange at the first loss.
    roster.lost("Amp", at(4)); // already offline
    EXPECT_FALSE(roster.devices().at("Amp").isOnline);
    EXPECT_EQ(roster.devices().at("Amp").lastChange, at(3));
    EXPECT_EQ(roster.events().size(), 1u);

    roster.seen("Amp", {}, at(8));
    EXPECT_TRUE(roster.devices().at("Amp").isOnline);
    EXPECT_EQ(roster.devices().at("Amp").lastChange, at(8));
    EXPECT_EQ(roster.devices().at("Amp").firstSeen, at(0));
    ASSERT_EQ(kinds(roster), (std::vector{Kind::returned, Kind::droppedOut}));
    EXPECT_EQ(roster.events()[0].device, "Amp");
    EXPECT_EQ(roster.events()[0].date, at(8));
    EXPECT_EQ(roster.events()[1].date, at(3));
    // Each event gets its own id.
    EXPECT_NE(roster.events()[0].id, roster.events()[1].id);
}

TEST(DanteRoster, KeepsTheNewestTwoHundredEvents)
{
    DanteRoster roster;
    roster.seen("Amp", {}, at(0));
    // Trace: i=0 loses at 1, i=1 returns at 2, and so on up to i=200, which loses at 201. That
    // makes 201 events, so the cap drops the oldest (the drop-out at 1), leaving 201 in front and
    // 2 at the back.
    for (int i = 0; i < 201; ++i) {
        if (i % 2 == 0)
            roster.lost("Amp", at(i + 1));
        else
            roster.seen("Amp", {}, at(i + 1));
    }
    ASSERT_EQ(roster.events().size(), 200u);
    EXPECT_EQ(roster.events().front().date, at(201));
    EXPECT_EQ(roster.events().back().date, at(2)) << "the first event logged is gone";
}

TEST(DanteRoster, RemovingOfflineDevicesKeepsTheLogAndForgetsTheDevice)
{
    DanteRoster roster;
    roster.seen("Amp", {}, at(0));
    roster.seen("Desk", {}, at(0));
    roster.lost("Amp", at(1));
    // A copy taken before removal, to show that removeOffline leaves the log untouched.
    auto events = roster.events();

    roster.removeOffline();
    EXPECT_EQ(names(roster.sortedDevices()), (std::vector<std::string>{"Desk"}));
    EXPECT_EQ(roster.events(), events);

    // Amp was forgotten, so this is a first sighting: firstSeen resets and no return is logged.
    roster.seen("Amp", {}, at(2));
    EXPECT_EQ(roster.devices().at("Amp").firstSeen, at(2));
    EXPECT_EQ(roster.events().size(), 1u) << "a forgotten device comes back as new, without a return";
}

TEST(DanteRoster, SortsOfflineFirstThenByNameAsAFileBrowserDoes)
{
    DanteRoster roster;
    for (const char* name : {"Stage-Box-10", "stage-box-3", "FOH-Desk", "Stage-Box-2", "amp-rack", "Zeta"})
        roster.seen(name, {}, at(0));
    roster.lost("FOH-Desk", at(1));
    roster.lost("Zeta", at(1));

    // Offline devices come first, and each group is ordered by name ignoring case, with digit runs
    // compared as numbers: Stage-Box-2, stage-box-3, Stage-Box-10.
    EXPECT_EQ(names(roster.sortedDevices()),
        (std::vector<std::string>{"FOH-Desk", "Zeta", "amp-rack", "Stage-Box-2", "stage-box-3", "Stage-Box-10"}));
    EXPECT_EQ(names(roster.offlineDevices()), (std::vector<std::string>{"FOH-Desk", "Zeta"}));
}

TEST(DanteRoster, BuiltFromListsKeepsTheLastDeviceOfANameAndEveryEvent)
{
    DanteDevice first{.id = "Amp", .model = "D80"};
    DanteDevice second{.id = "Amp", .model = "D20", .isOnline = false};
    std::vector<DanteEvent> events;
    // 250 drop-outs dated 250 down to 1, newest first, which is more than the limit.
    for (int i = 0; i < 250; ++i)
        events.push_back({Uuid::random(), "Amp", Kind::droppedOut, at(250 - i)});

    // Construction keeps the later of two devices with one id and all 250 events untrimmed.
    DanteRoster roster({first, second}, events);
    ASSERT_EQ(roster.devices().size(), 1u);
    EXPECT_EQ(roster.devices().at("Amp"), second);
    EXPECT_EQ(roster.events(), events);

    // second is offline, so this sighting logs a return in front; trimming to 200 keeps it plus
    // the first 199 given events, ending with events[198].
    roster.seen("Amp", {}, at(300));
    ASSERT_EQ(roster.events().size(), 200u) << "the roster's own logging trims the list";
    EXPECT_EQ(roster.events().front().kind, Kind::returned);
    EXPECT_EQ(roster.events().back(), events[198]);
}

TEST(DanteRoster, AnAddressForAnUnknownNameChangesNothing)
{
    DanteRoster roster;
    roster.seen("Amp", {}, at(0));
    DanteRoster before = roster;
    // Desk is unknown, so the address is dropped and no device is made, as the equality check
    // shows.
    roster.setAddress("10.0.0.1", "Desk");
    EXPECT_EQ(roster, before);
    roster.setAddress("10.0.0.2", "Amp");
    EXPECT_EQ(roster.devices().at("Amp").address, "10.0.0.2");
    // Setting an address alone is not a state change.
    EXPECT_EQ(roster.devices().at("Amp").lastChange, at(0));
}

} // namespace
} // namespace viruro

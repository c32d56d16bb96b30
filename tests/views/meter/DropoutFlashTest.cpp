/*
 * Tests a red overlay that pulses when a Dante device newly goes offline or an urgent crew message
 * arrives. The first two tests check the pure timeline: opacity over time for normal and reduced
 * motion, and the rule that decides what counts as a new dropout. The fixture drives a
 * DanteMonitor from a DanteRoster, and the overlay sits over a host widget. A roster change
 * reaches the monitor only when simulate is called. Tests move the overlay's QVariantAnimation by
 * hand with setCurrentTime, so opacity is read at exact milliseconds rather than after real time
 * passes.
 */
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "TestDates.h"
#include "crew/CrewChat.h"
#include "dante/DanteMonitor.h"
#include "fakes/FakeDnsSd.h"
#include "model/AppSettings.h"
#include "views/monitors/DropoutFlash.h"
#include "views/monitors/DropoutFlashTimeline.h"

namespace viruro {
namespace {

using test::at;

TEST(DropoutFlashTimelineTest, PulsesAsLongAsTheirTimelineSays)
{
    // A time in seconds and the opacity the timeline must give there.
    struct Point {
        double seconds;
        double opacity;
    };
    // Each point is compared within 1e-9 and tagged with its time, so a failure names the instant
    // that broke.
    const auto check = [](const DropoutFlashTimeline& timeline, std::initializer_list<Point> points) {
        for (const Point& p : points)
            EXPECT_NEAR(timeline.opacityAt(p.seconds), p.opacity, 1e-9) << "at " << p.seconds << " s";
    };
    // Normal motion gives three pulses over 1.8 s, each rising to 0.6, holding, then falling to
    // zero before the next starts.
    const auto normal = DropoutFlashTimeline::forMotion(false);
    EXPECT_DOUBLE_EQ(normal.duration(), 1.8);
    // Pulses start at 0, 0.6 and 1.2 s and fade out from 0.2, 0.8 and 1.4 s.
    check(normal, {{0, 0}, {0.1, 0.6}, {0.2, 0.6}, {0.5, 0}, {0.6, 0}, {0.7, 0.6}, {0.8, 0.6}, {1.1, 0}, {1.3, 0.6},
                      {1.4, 0.6}, {1.7, 0}, {1.8, 0}, {5, 0}});
    // A straight rise from 0 at 0 s to 0.6 at 0.1 s would give 0.3 at 0.05 s, so anything higher
    // shows the rise is front-loaded. Likewise 0.35 s is halfway through the fade from 0.2 to 0.5
    // s, and more than 0.3 there shows the fade starts slowly.
    EXPECT_GT(normal.opacityAt(0.05), 0.3) << "eases out";
    EXPECT_GT(normal.opacityAt(0.35), 0.3) << "eases in";

    // Reduced motion gives one slow pulse of 1.5 s: full at 0.4 s, still full at 0.9 s, partly
    // faded at 1.2 s and gone at 1.5 s.
    const auto reduced = DropoutFlashTimeline::forMotion(true);
    EXPECT_DOUBLE_EQ(reduced.duration(), 1.5);
    check(reduced, {{0, 0}, {0.4, 0.6}, {0.9, 0.6}, {1.5, 0}});
    EXPECT_GT(reduced.opacityAt(1.2), 0);
    EXPECT_LT(reduced.opacityAt(1.2), 0.6);

    // A flash that restarts mid-pulse climbs from where the red was, never from nothing.
    EXPECT_DOUBLE_EQ(normal.opacityAt(0, 0.45), 0.45);
    // The second argument is the opacity on screen when the restart came. Twenty milliseconds
    // later the pulse must not have dipped below it.
    EXPECT_GE(normal.opacityAt(0.02, 0.45), 0.45);
}

TEST(DropoutFlashTimelineTest, OnlyANewOfflineNameIsADropout)
{
    using Names = std::vector<std::string>;
    // The offline names before and after one update, and whether that update counts as a dropout.
    struct Case {
        Names before;
        Names after;
        bool dropout;
    };
    // Any name in the after list that is missing from the before list makes a dropout. For
    // example, {"A"} to {"B"} counts even though the list did not grow. Losing names, reordering
    // them or repeating the same list does not count.
    const Case cases[] = {
        {{}, {"A"}, true},
        {{"A"}, {"A", "B"}, true},
        {{}, {"A", "B"}, true},
        {{"A"}, {"B"}, true},
        {{"A", "B"}, {"A"}, false},
        {{"A", "B"}, {"B", "A"}, false},
        {{"A"}, {"A"}, false},
        {{"A"}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropoutFlashTimeline::isNewDropout(c.before, c.after), c.dropout);
}

// Every test starts with three devices seen at time 0 and pushed to the monitor, so all are online
// before the flash is built.
class DropoutFlashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(300, 200);
        roster.seen("FOH-Desk", {}, at(0));
        roster.seen("Stage-Box-2", {}, at(0));
        roster.seen("Amp-Rack-L", {}, at(0));
        dante.simulate(roster);
    }
    // Marks one device lost at time 10 and pushes the roster, so each call is exactly one monitor
    // update.
    void lose(const char* name)
    {
        roster.lost(name, at(10));
        dante.simulate(roster);
    }

    test::FakeDnsSd dnsSd;
    ManualClock clock;
    // DanteMonitor takes the fake DNS-SD and the manual clock, so it is declared after them.
    // Members are built in declaration order, which makes both exist first.
    DanteMonitor dante{dnsSd, clock};
    AppSettings settings{nullptr, nullptr};
    DanteRoster roster;
    QWidget host;
};

TEST_F(DropoutFlashTest, FlashesOnceForEachUpdateThatBringsANewDropout)
{
    DropoutFlash flash(dante, settings, host);
    int flashes = 0;
    QObject::connect(&flash, &DropoutFlash::flashStarted, [&flashes] { ++flashes; });
    EXPECT_EQ(flash.geometry(), host.rect()) << "covers the monitor";

    // Both devices are lost before a single simulate, so the monitor sees them in one update and
    // the flash must start only once.
    roster.lost("FOH-Desk", at(10));
    roster.lost("Stage-Box-2", at(10));
    dante.simulate(roster);
    EXPECT_EQ(flashes, 1) << "two dropouts in one update";
    EXPECT_TRUE(flash.isFlashing());

    // Removing offline devices only shortens the offline list and brings no new name, so the count
    // stays at 1.
    dante.removeOfflineDevices();
    EXPECT_EQ(flashes, 1) << "a shorter list";

    // A fresh roster with one device, which is then lost, seen again and lost again. Each loss
    // after a return makes the name new in the offline list, giving flashes 2 and 3.
    roster = DanteRoster();
    roster.seen("Amp-Rack-L", {}, at(0));
    dante.simulate(roster);
    lose("Amp-Rack-L");
    roster.seen("Amp-Rack-L", {}, at(20));
    dante.simulate(roster);
    lose("Amp-Rack-L");
    EXPECT_EQ(flashes, 3) << "each dropout of a device that came back";

    // With the setting off, a device loss starts no flash, but calling flash() directly still
    // emits flashStarted.
    settings.setDanteDropoutFlash(false);
    roster.seen("Amp-Rack-L", {}, at(30));
    dante.simulate(roster);
    lose("Amp-Rack-L");
    EXPECT_EQ(flashes, 3) << "the setting is off";
    flash.flash();
    EXPECT_EQ(flashes, 4) << "other triggers do not depend on the setting";
}

TEST_F(DropoutFlashTest, FlashesForEachUrgentMessageFromAnotherStationWhateverTheSetting)
{
    CrewChat chat;
    chat.setStationName("FOH");
    // This message arrives before followUrgentMessages connects the flash, so it must never count.
    chat.receive(ChatMessage::make("Stage", "earlier", at(0), true), true);
    DropoutFlash flash(dante, settings, host);
    flash.followUrgentMessages(chat);
    int flashes = 0;
    QObject::connect(&flash, &DropoutFlash::flashStarted, [&flashes] { ++flashes; });
    EXPECT_EQ(flashes, 0) << "messages from before are not new";

    // The dropout setting is turned off to show that urgent messages flash regardless of it.
    settings.setDanteDropoutFlash(false);
    chat.receive(ChatMessage::make("Stage", "stop", at(1), true), true);
    EXPECT_EQ(flashes, 1);
    // A message without the urgent flag, a post from this station's own name, and a receive with
    // false as its last argument must all be ignored.
    chat.receive(ChatMessage::make("Stage", "fyi", at(2)), true);
    chat.post(ChatMessage::make("FOH", "own", at(3), true));
    chat.receive(ChatMessage::make("Stage", "history", at(4), true), false);
    EXPECT_EQ(flashes, 1) << "plain, own and history messages raise no count";
    // Clearing the chat must not stop later urgent messages from flashing.
    chat.clear();
    chat.receive(ChatMessage::make("Stage", "again", at(5), true), true);
    EXPECT_EQ(flashes, 2) << "clearing the chat keeps the count";
}

TEST_F(DropoutFlashTest, ARetriggerStartsAgainFromTheRedShownAndTheRedNeverStays)
{
    DropoutFlash flash(dante, settings, host);
    // The test moves the flash by setting this animation's time in milliseconds.
    QVariantAnimation& clockHand = flash.animation();
    lose("FOH-Desk");
    // 100 ms is 0.1 s, inside the first pulse's hold at full 0.6.
    clockHand.setCurrentTime(100);
    EXPECT_NEAR(flash.opacity(), 0.6, 1e-9);
    // 300 ms falls in the first fade, which runs from 0.2 to 0.5 s, so opacity lies strictly
    // between 0 and 0.6.
    clockHand.setCurrentTime(300);
    const double midFade = flash.opacity();
    EXPECT_GT(midFade, 0);
    EXPECT_LT(midFade, 0.6);

    // The restart begins from the opacity shown, matching the timeline's opacityAt(0, from) rule
    // checked earlier.
    flash.flash();
    clockHand.setCurrentTime(0);
    EXPECT_NEAR(flash.opacity(), midFade, 1e-9) << "starts again from where it was";
    // 700 ms lies in the second pulse's hold, from 0.6 to 0.8 s, which shows the whole three-pulse
    // timeline replays after a restart.
    clockHand.setCurrentTime(700);
    EXPECT_NEAR(flash.opacity(), 0.6, 1e-9) << "three pulses again";
    // At the end of the animation the overlay must stop flashing and show no red at all.
    clockHand.setCurrentTime(clockHand.duration());
    EXPECT_FALSE(flash.isFlashing());
    EXPECT_EQ(flash.opacity(), 0);

    // Reduced motion swaps in the single 1.5 s pulse. At 900 ms that pulse is still at full 0.6.
    flash.setReducesMotion(true);
    flash.flash();
    EXPECT_EQ(clockHand.duration(), 1500) << "one slow pulse";
    clockHand.setCurrentTime(900);
    EXPECT_NEAR(flash.opacity(), 0.6, 1e-9);
}

// Dropouts every 10 ms, faster than Qt's animation ticks (every 16 ms). The hand moves as
// Qt's clock does: each tick moves the flash on by the time since the previous tick, or since
// the flash set its own time (a restart) when that came later.
TEST_F(DropoutFlashTest, ABurstOfDropoutsRaisesTheRedAtOnceAndHoldsItUntilThePulsesRunOut)
{
    // One hundred devices, with one lost every 10 ms, gives 1000 ms of back-to-back dropouts.
    constexpr int updates = 100;
    DanteRoster burst;
    for (int i = 0; i < updates; ++i)
        burst.seen("Device-" + std::to_string(i), {}, at(0));
    dante.simulate(burst);
    DropoutFlash flash(dante, settings, host);
    QVariantAnimation& hand = flash.animation();

    // lastTick and lastUpdate hold when the last tick and the last roster update happened.
    // handAfterTick holds where the tick left the hand, so a restart shows up as a change.
    int lastTick = 0;
    int lastUpdate = 0;
    int handAfterTick = 0;
    double before = 0;
    double highest = 0;
    // Stands in for a Qt animation tick and does nothing once the flash has stopped.
    const auto tick = [&](int ms) {
        if (!flash.isFlashing())
            return;
        // If the hand no longer sits where the last tick left it, a restart set it, so time is
        // counted from that update. For example, after a tick at 16 ms and a restart at 20 ms, the
        // tick at 32 ms moves the hand by 12 ms, not 16.
        const int since = hand.currentTime() != handAfterTick ? ms - lastUpdate : ms - lastTick;
        hand.setCurrentTime(hand.currentTime() + since);
        lastTick = ms;
        handAfterTick = hand.currentTime();
    };
    for (int ms = 0; ms < updates * 10; ++ms) {
        if (ms % 10 == 0) {
            burst.lost("Device-" + std::to_string(ms / 10), at(1));
            dante.simulate(burst);
            lastUpdate = ms;
            // Sets the first tick's reference point to the first update.
            if (ms == 0)
                lastTick = 0;
        }
        if (ms % 16 == 0)
            tick(ms);
        // While dropouts keep arriving, each restart climbs from the current red, so opacity may
        // rise or hold but never fall.
        ASSERT_GE(flash.opacity(), before - 1e-9) << "the red fell at " << ms << " ms while dropouts kept coming";
        before = flash.opacity();
        // Records the highest opacity within the first 100 ms of the burst.
        if (ms <= 100)
            highest = std::max(highest, flash.opacity());
    }
    EXPECT_GT(highest, 0.5) << "the red is up within 0.1 s of the first dropout";

    // After the last one the three pulses run to their end.
    int pulses = flash.opacity() > 0.3 ? 1 : 0;
    // A pulse is counted each time opacity crosses above 0.3 from below. One that is already up
    // when the burst ends counts as the first.
    bool up = pulses > 0;
    int ms = updates * 10;
    // The 3000 ms cap ends the loop if the flash never stops.
    for (; flash.isFlashing() && ms < updates * 10 + 3000; ++ms) {
        if (ms % 16 == 0)
            tick(ms);
        if (!up && flash.opacity() > 0.3)
            ++pulses;
        up = flash.opacity() > 0.3;
    }
    EXPECT_EQ(pulses, 3);
    EXPECT_FALSE(flash.isFlashing());
    EXPECT_EQ(flash.opacity(), 0);
    // The three pulses after the last dropout take 1.8 s, and the 1900 ms bound leaves room for
    // the coarser tick steps.
    EXPECT_LE(ms, updates * 10 + 1900);
}

TEST_F(DropoutFlashTest, HidingTheMonitorEndsTheFlash)
{
    DropoutFlash flash(dante, settings, host);
    // The host is shown first so that hiding it later is a real change the flash can react to.
    host.show();
    lose("FOH-Desk");
    flash.animation().setCurrentTime(100);
    ASSERT_TRUE(flash.isFlashing());
    // Hiding the host must stop the flash at once and clear the red, even in mid-pulse.
    host.hide();
    EXPECT_FALSE(flash.isFlashing());
    EXPECT_EQ(flash.opacity(), 0);
    // The overlay lets mouse events pass to the monitor underneath.
    EXPECT_TRUE(flash.testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
} // namespace viruro

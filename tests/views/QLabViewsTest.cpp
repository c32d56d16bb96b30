/*
 * Tests the QLab status indicator, the current-cue panel and the timecode readout. It calls their
 * static text functions directly and also drives the widgets through QLabClient::simulate. The cue
 * helpers build QLabCue values anchored at qlabT0. timed() records elapsed time, duration and
 * pause as sampled at qlabT0, so a "now" of qlabT0 + Seconds(n) reads as n seconds later.
 * timecodeCue() builds on timed() with elapsed 0, so the timecode value depends only on that
 * offset.
 */
#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "qlab/QLabClient.h"
#include "views/show/CurrentCueView.h"
#include "views/show/QLabStatusView.h"
#include "views/show/TimecodeReadout.h"

namespace viruro {
namespace {

using State = QLabClient::State;

// The fixed reference date that every helper cue is started and sampled at.
const Date qlabT0{Seconds(800'000'000.0)};

// A cue with type Audio unless told otherwise and startedAt qlabT0; it has no elapsed sample or
// duration.
QLabCue cue(std::string id, std::string number, std::string name, std::string type = "Audio")
{
    QLabCue result;
    result.id = std::move(id);
    result.number = std::move(number);
    result.name = std::move(name);
    result.type = std::move(type);
    result.startedAt = qlabT0;
    return result;
}

// A cue that had run `elapsed` seconds at qlabT0.
QLabCue timed(QLabCue base, double elapsed, std::optional<double> duration, bool paused = false)
{
    // The elapsed time is taken as sampled at qlabT0; a nullopt or zero duration means no
    // remaining time is shown.
    base.actionElapsed = elapsed;
    base.sampledAt = qlabT0;
    base.duration = duration;
    base.isPaused = paused;
    return base;
}

QLabCue timecodeCue(std::optional<std::int64_t> rate, std::optional<std::int64_t> output, bool paused = false,
    std::string start = "01:00:00:00")
{
    // The number and name are empty and the type is Timecode; rate and output are optional
    // indices, and start is the timecode text the readout counts from.
    QLabCue result = timed(cue("tc", "", "", "Timecode"), 0, std::nullopt, paused);
    result.timecodeStart = std::move(start);
    result.timecodeRateIndex = rate;
    result.timecodeOutputType = output;
    return result;
}

TEST(QLabStatusViewTest, DotColourTitleAndSpokenFormFollowTheState)
{
    struct Case {
        State state;
        QLabStatusView::DotColor dot;
    };
    // Only off dims its dot, to the secondary role at 0.5; every orange state differs from the
    // others only in text.
    const Case cases[] = {
        {State::off, {ColorRole::secondary, 0.5}},
        {State::connecting, {ColorRole::yellow}},
        {State::connected, {ColorRole::green}},
        {State::noWorkspace, {ColorRole::orange}},
        {State::passcodeRequired, {ColorRole::orange}},
        {State::disconnected, {ColorRole::orange}},
    };
    QLabClient qlab{AppClock::shared()};
    QLabStatusView view(qlab);
    for (const Case& c : cases) {
        // Each state is simulated with no workspace and no cues; the label reuses the client's
        // title, and the spoken name prefixes "QLab ".
        qlab.simulate(c.state, std::nullopt, {});
        EXPECT_EQ(view.dot(), c.dot) << QLabClient::title(c.state).toStdString();
        EXPECT_EQ(view.text(), QLabClient::title(c.state));
        EXPECT_EQ(view.accessibleName(), "QLab " + QLabClient::title(c.state));
    }
}

// The tooltip follows the workspace: it is empty before any, names Hollowmere while connected, and
// is empty again with noWorkspace.
TEST(QLabStatusViewTest, TheTooltipNamesTheWorkspaceOnlyWhenOneIsChosen)
{
    QLabClient qlab{AppClock::shared()};
    QLabStatusView view(qlab);
    EXPECT_EQ(view.toolTip(), "");
    qlab.simulate(State::connected, QString("Hollowmere"), {});
    EXPECT_EQ(test::words(view.toolTip()), "Workspace: Hollowmere");
    qlab.simulate(State::noWorkspace, std::nullopt, {});
    EXPECT_EQ(view.toolTip(), "");
}

TEST(CurrentCueTextTest, TimingLine)
{
    struct Case {
        QLabCue cue;
        double later;
        const char* expected;
    };
    const QLabCue base = cue("1", "1", "Storm");
    // Examples: a paused cue at 75 s of 150 still shows 01:15 and −01:15 thirty seconds later.
    // Playing, one second on, gives 76 s, so 01:16 and 150 − 76 = 74, shown as −01:14. A missing
    // or zero duration drops the remaining part. 3725 s shows as 1:02:05. A 4500 s duration is
    // still shown in minutes as −75:00. 2.5 s shows 00:02, 3.5 s shows 00:04, and 3599.6 s becomes
    // 1:00:00.
    const Case cases[] = {
        {timed(base, 75, 150, true), 30, "Paused \u00B7 01:15 \u00B7 \u221201:15"},
        {timed(base, 75, 150), 1, "Playing \u00B7 01:16 \u00B7 \u221201:14"},
        {timed(base, 7, std::nullopt), 0, "Playing \u00B7 00:07"},
        {timed(base, 7, 0.0), 0, "Playing \u00B7 00:07"},
        {timed(base, 3725, std::nullopt), 0, "Playing \u00B7 1:02:05"},
        {timed(base, 0, 4500), 0, "Playing \u00B7 00:00 \u00B7 \u221275:00"},
        {timed(base, 2.5, std::nullopt), 0, "Playing \u00B7 00:02"},
        {timed(base, 3.5, std::nullopt), 0, "Playing \u00B7 00:04"},
        {timed(base, 3599.6, std::nullopt), 0, "Playing \u00B7 1:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurrentCueView::timingText(c.cue, qlabT0 + Seconds(c.later)), QString::fromUtf8(c.expected));
}

TEST(CurrentCueTextTest, UnavailableMessagesAndTheirWayOut)
{
    using Remedy = CurrentCueView::Remedy;
    // Each state that cannot show cues pairs a message with a way out: settings for off and
    // passcode, reconnect for noWorkspace and disconnected, and none while connecting.
    EXPECT_EQ(CurrentCueView::unavailableMessage(State::off), "QLab monitoring is off.");
    EXPECT_EQ(CurrentCueView::remedy(State::off), Remedy::settings);
    EXPECT_EQ(CurrentCueView::unavailableMessage(State::connecting), QString::fromUtf8("Connecting to QLab\u2026"));
    EXPECT_EQ(CurrentCueView::remedy(State::connecting), Remedy::none);
    EXPECT_EQ(CurrentCueView::unavailableMessage(State::noWorkspace), "Open a workspace in QLab to see cues.");
    EXPECT_EQ(CurrentCueView::remedy(State::noWorkspace), Remedy::reconnect);
    EXPECT_EQ(CurrentCueView::unavailableMessage(State::passcodeRequired), "QLab needs a passcode for this workspace.");
    EXPECT_EQ(CurrentCueView::remedy(State::passcodeRequired), Remedy::settings);
    EXPECT_EQ(CurrentCueView::unavailableMessage(State::disconnected), "QLab isn't currently connected.");
    EXPECT_EQ(CurrentCueView::remedy(State::disconnected), Remedy::reconnect);
}

TEST(CurrentCueTextTest, OtherRunningCues)
{
    EXPECT_EQ(CurrentCueView::moreText(2), "+2 more playing");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Lists use English commas with a final "and"; a cue with no number and no name is called
    // after its type, as "Untitled Audio Cue".
    EXPECT_EQ(test::words(CurrentCueView::alsoPlayingText({cue("2", "13", "Rain")}, english)), "Also playing: 13 Rain");
    EXPECT_EQ(test::words(CurrentCueView::alsoPlayingText(
                  {cue("2", "13", "Rain"), cue("3", "", ""), cue("4", "7", "Wind")}, english)),
        "Also playing: 13 Rain, Untitled Audio Cue, and 7 Wind");
}

struct CurrentCueViewTest : ::testing::Test {
    // The clock starts at qlabT0, so timed cues show exactly the elapsed time they were sampled
    // with.
    ManualClock clock{qlabT0};
    QLabClient qlab{AppClock::shared()};
};

TEST_F(CurrentCueViewTest, ShowsTheFirstRunningCueWithTheOthersCounted)
{
    // Show mode only counts the other running cues, while the regular style names them.
    CurrentCueView show(qlab, clock, CurrentCueView::Style::showMode(1.5));
    CurrentCueView regular(qlab, clock, CurrentCueView::Style::regular());
    qlab.simulate(State::connected, QString("Show"),
        {timed(cue("a", "12", "Storm"), 10, std::nullopt), cue("b", "13", "Rain")});

    for (CurrentCueView* view : {&show, &regular}) {
        EXPECT_EQ(view->content(), CurrentCueView::Content::cue);
        EXPECT_EQ(test::words(view->shownNumber()), "12");
        EXPECT_EQ(test::words(view->shownName()), "Storm");
        EXPECT_EQ(view->shownTiming(), QString::fromUtf8("Playing \u00B7 00:10"));
    }
    EXPECT_EQ(show.shownOthers(), "+1 more playing");
    EXPECT_TRUE(test::words(regular.shownOthers()).startsWith("Also playing: 13 Rain"));
}

TEST_F(CurrentCueViewTest, AnEmptyNumberLeavesNoGapAndAnUnnamedCueIsNamedByItsType)
{
    CurrentCueView view(qlab, clock, CurrentCueView::Style::regular());
    qlab.simulate(State::connected, QString("Show"), {cue("a", "", "")});
    // An empty number gives an empty shown number, with no spacer kept for it.
    EXPECT_EQ(test::words(view.shownNumber()), "");
    EXPECT_EQ(test::words(view.shownName()), "Untitled Audio Cue");
    EXPECT_EQ(view.shownOthers(), "");
}

TEST_F(CurrentCueViewTest, UnavailableAndIdleStatesSayWhy)
{
    CurrentCueView view(qlab, clock, CurrentCueView::Style::showMode(1));
    // The message and remedy follow each unavailable state. A connected state with no cues is a
    // separate content kind, and it has its own message.
    qlab.simulate(State::passcodeRequired, std::nullopt, {});
    EXPECT_EQ(view.content(), CurrentCueView::Content::unavailable);
    EXPECT_EQ(view.shownMessage(), "QLab needs a passcode for this workspace.");
    EXPECT_EQ(view.shownRemedy(), CurrentCueView::Remedy::settings);

    qlab.simulate(State::disconnected, std::nullopt, {});
    EXPECT_EQ(view.shownMessage(), "QLab isn't currently connected.");
    EXPECT_EQ(view.shownRemedy(), CurrentCueView::Remedy::reconnect);

    qlab.simulate(State::connected, QString("Show"), {});
    EXPECT_EQ(view.content(), CurrentCueView::Content::noCue);
    EXPECT_EQ(view.shownMessage(), "No cue playing");
}

TEST_F(CurrentCueViewTest, TheSettingsLinkAsksForTheSettingsWindow)
{
    CurrentCueView view(qlab, clock, CurrentCueView::Style::regular());
    qlab.simulate(State::off, std::nullopt, {});
    int requested = 0;
    QObject::connect(&view, &CurrentCueView::settingsRequested, [&] { ++requested; });
    // The button is found by its title and clicked; exactly one settingsRequested signal must
    // follow.
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
        if (button->text() == QString::fromUtf8("QLab Settings\u2026"))
            button->click();
    }
    EXPECT_EQ(requested, 1);
}

TEST(TimecodeReadoutTextTest, DetailsLine)
{
    struct Case {
        QLabCue cue;
        const char* expected;
    };
    QLabCue unparsable = timecodeCue(1, 0, false, "soon");
    // Rate index 6 gives 29.97 fps and 0 gives 24. A missing index or index 9 falls back to the 25
    // fps passed in, marked "(assumed)". Output 1 is LTC and 0 is MTC, while 2 adds nothing, and a
    // paused cue ends with " · Paused". With the unparsable start "soon", only the rate is shown.
    const Case cases[] = {
        {timecodeCue(6, 1), "29.97 fps \u00B7 LTC"},
        {timecodeCue(std::nullopt, 1), "25 fps (assumed) \u00B7 LTC"},
        {timecodeCue(0, 0, true), "24 fps \u00B7 MTC \u00B7 Paused"},
        {timecodeCue(0, 2), "24 fps"},
        {timecodeCue(9, 0), "25 fps (assumed) \u00B7 MTC"},
        {unparsable, "25 fps"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimecodeReadout::details(c.cue, TimecodeRate::fps25), QString::fromUtf8(c.expected));
    // An unparsable start shows placeholders and gives no tick interval.
    EXPECT_EQ(TimecodeReadout::value(unparsable, TimecodeRate::fps25, qlabT0), "--:--:--:--");
    EXPECT_FALSE(TimecodeReadout::tickInterval(unparsable, TimecodeRate::fps25));
}

TEST(TimecodeReadoutTextTest, ValueCountsFromTheStartAtTheResolvedRate)
{
    const QLabCue running = timecodeCue(std::nullopt, 0);
    // 2.5 s at 25 fps from 01:00:00:00 is 2 s plus 0.5 × 25 = 12.5 frames, shown as frame 12.
    // Ticks come every 1000 / 25 = 40 ms, and 33 ms at 29.97 fps.
    EXPECT_EQ(TimecodeReadout::value(running, TimecodeRate::fps25, qlabT0 + Seconds(2.5)), "01:00:02:12");
    EXPECT_EQ(TimecodeReadout::tickInterval(running, TimecodeRate::fps25), std::chrono::milliseconds(40));
    EXPECT_EQ(TimecodeReadout::tickInterval(timecodeCue(6, 0), TimecodeRate::fps25), std::chrono::milliseconds(33));

    const QLabCue paused = timecodeCue(1, 0, true);
    // A paused cue keeps its start value ten seconds later and ticks only hourly.
    EXPECT_EQ(TimecodeReadout::value(paused, TimecodeRate::fps25, qlabT0 + Seconds(10)), "01:00:00:00");
    EXPECT_EQ(TimecodeReadout::tickInterval(paused, TimecodeRate::fps25), std::chrono::hours(1));
}

TEST(TimecodeReadoutTest, TakesNoSpaceWithoutATimecodeCueAndFollowsTheFallbackRate)
{
    ManualClock clock(qlabT0 + Seconds(2.5));
    QLabClient qlab{AppClock::shared()};
    TimecodeReadout readout(qlab, clock);
    EXPECT_FALSE(readout.hasCue());
    // With no timecode cue, the readout asks for no space at all.
    EXPECT_EQ(readout.sizeHint(), QSize(0, 0));

    // The timecode cue is found among the other cues. Its missing rate uses the fallback, 25 fps
    // until setFallbackRate changes it.
    qlab.simulate(State::connected, QString("Show"), {timecodeCue(std::nullopt, 1), cue("a", "1", "Storm")});
    ASSERT_TRUE(readout.hasCue());
    EXPECT_EQ(readout.valueText(), "01:00:02:12");
    EXPECT_EQ(readout.detailsText(), QString::fromUtf8("25 fps (assumed) \u00B7 LTC"));
    EXPECT_GT(readout.sizeHint().height(), 0);

    readout.setFallbackRate(TimecodeRate::fps24);
    // At 24 fps, 0.5 s is also 12 frames, so the value stays the same while the details change.
    EXPECT_EQ(readout.valueText(), "01:00:02:12");
    EXPECT_EQ(readout.detailsText(), QString::fromUtf8("24 fps (assumed) \u00B7 LTC"));

    qlab.simulate(State::connected, QString("Show"), {cue("a", "1", "Storm")});
    EXPECT_FALSE(readout.hasCue());
    EXPECT_EQ(readout.sizeHint(), QSize(0, 0));
}

} // namespace
} // namespace viruro

/*
 * Widget tests for the replay screen. Each test builds a ReplayView over a recording from the
 * fixture, waits for its player to appear, then drives the transport, overview strip, cue list,
 * keyboard and window visibility, and checks what the player and the displays report. Time only
 * moves when a test advances `fixture.clock` by hand and calls `player.tick()`. The view lives in
 * the fixture's `view` member, so it outlives `open` and is destroyed with the test.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "EventLoopWait.h"
#include "MeterFeed.h"
#include "RecordingFixture.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "views/common/ContentUnavailableView.h"
#include "views/meter/FeedbackWarningView.h"
#include "views/meter/LevelReadout.h"
#include "views/recordings/ReplayContent.h"
#include "views/recordings/ReplayCueList.h"
#include "views/recordings/ReplayCueRow.h"
#include "views/recordings/ReplayCurrentCue.h"
#include "views/recordings/ReplayHeader.h"
#include "views/recordings/ReplayView.h"
#include "views/recordings/SessionOverviewStrip.h"
#include "views/meter/StatisticsFooterColumn.h"
#include "views/recordings/TransportBar.h"

using namespace viruro;
using namespace viruro::test;
using namespace std::chrono_literals;

namespace {

// The placeholder the statistics column shows for each of its three values while the player's
// meter has no level yet.
const QString dash = QStringLiteral("\u2014");

class ReplayScreenTest : public ::testing::Test {
protected:
    // Shows a replay of `recording` and waits for its player.
    ReplayContent& open(const Recording& recording)
    {
        // The fixture's `players()` is passed in as the view's player source, so `fixture.made`
        // can later show how many players the view made and whether they were destroyed.
        view = std::make_unique<ReplayView>(recording, liveMeter, settings, AppClock::shared(), fixture.players());
        view->resize(1180, 760);
        view->show();
        EXPECT_EQ(view->content(), nullptr); // the progress indicator shows first
        // Polls the event loop until the player has been made, giving up after `patience`; the
        // content only exists from then on.
        EXPECT_TRUE(waitUntil([&] { return view->content() != nullptr; }, patience));
        return *view->content();
    }

    static void press(QWidget& widget, double x)
    {
        // The press lands halfway down the widget, so only `x` chooses the spot. The global
        // position is mapped from the same point so both coordinates agree.
        const QPointF point(x, widget.height() / 2.0);
        QMouseEvent event(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }

    RecordingFixture fixture;
    // A separate live meter on the fixture clock, kept only to check that a replay never feeds it.
    MeterModel liveMeter{fixture.clock};
    AppSettings settings{nullptr, nullptr};
    std::unique_ptr<ReplayView> view;
};

TEST_F(ReplayScreenTest, TheDisplaysShowThePlayersMeterAndTheRecordedSetting)
{
    // Set before `open` because, as the check below shows, the player's meter takes the graph
    // duration only when the player is made.
    settings.setGraphDuration(30);
    ShowSession session("Friday Matinee", at(0), "C / Slow", std::nullopt);
    session.microphoneCorrection = "ECM8000";
    // A 40-second recording of this session; the meter setting and microphone correction should
    // reach the header text.
    ReplayContent& content = open(fixture.record(session, 40));
    SessionPlayer& player = content.player();

    EXPECT_EQ(content.replay().meter.get(), &player.meter());
    EXPECT_EQ(content.replay().meterSetting, "C / Slow");
    EXPECT_EQ(player.meter().graphDuration(), 30); // read when the player was made
    EXPECT_EQ(test::words(content.header().name()), "Friday Matinee");
    EXPECT_TRUE(test::words(content.header().detailsText())
            .endsWith(" \u00B7 C / Slow weighting \u00B7 corrected with ECM8000"));
    // Without audio the player says so, and the volume has no control.
    EXPECT_FALSE(content.header().problemText().isEmpty());
    EXPECT_EQ(content.transport().volumeSlider(), nullptr);

    // Before any seek the meter has no samples, so all three values are the dash.
    EXPECT_EQ(content.statistics().values(), (QStringList{dash, dash, dash}));
    // Seeking 20 s into the 40 s recording feeds the player's meter, which turns each dash into a
    // level in dB.
    player.seek(20);
    for (const QString& value : content.statistics().values())
        EXPECT_TRUE(value.endsWith(" dB")) << value.toStdString();
    EXPECT_EQ(liveMeter.statistics().sampleCount, 0); // the live meter is untouched
}

TEST_F(ReplayScreenTest, TransportActsOnThePlayer)
{
    // 2400 seconds, which the elapsed text shows as 40:00.
    ReplayContent& content = open(fixture.record("Show", at(0), 2400));
    SessionPlayer& player = content.player();
    TransportBar& bar = content.transport();
    EXPECT_EQ(bar.elapsedText(), "0:00 / 40:00");

    bar.playButton().click();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(bar.playButton().accessibleName(), "Pause");
    EXPECT_TRUE(bar.playButton().toolTip().startsWith("Pause ("));
    // Playback moves only when the fixture clock advances and `tick()` is called: 3 s on the clock
    // gives position 3 after the pause.
    fixture.clock.advance(Seconds(3));
    player.tick();
    bar.playButton().click();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(bar.playButton().accessibleName(), "Play");
    EXPECT_EQ(player.position(), 3);

    // Forward adds 10 s: 3 becomes 13.
    bar.forwardButton().click();
    EXPECT_EQ(player.position(), 13);
    EXPECT_EQ(bar.elapsedText(), "0:13 / 40:00");
    // Back subtracts 10 s twice: 13 to 3, then to -7, which is held at 0.
    bar.backButton().click();
    bar.backButton().click();
    EXPECT_EQ(player.position(), 0); // clamped at the start

    // The overview strip seeks where it is pressed.
    SessionOverviewStrip& strip = content.strip();
    // Pressing the middle of the strip asks for half the duration, 1200 of 2400 s. The tolerance
    // is the time one point of strip width stands for.
    press(strip, strip.width() / 2.0);
    EXPECT_NEAR(player.position(), 1200, 2400.0 / strip.width());
    EXPECT_EQ(strip.position(), player.position());
    // `increment` skips 30 s, as the screen reader test of the strip shows: 1200 becomes 1230.
    strip.increment();
    EXPECT_NEAR(player.position(), 1230, 2400.0 / strip.width());
}

TEST_F(ReplayScreenTest, SpacePlaysAndPausesEveryTime)
{
    ReplayContent& content
        = open(fixture.record("Show", at(0), 60, {RecordingFixture::cue("1", "Opening", at(5), at(9))}));
    SessionPlayer& player = content.player();
    // Key clicks only reach a widget in the active window, so the test waits for activation before
    // typing.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), test::patienceMilliseconds));
    ASSERT_TRUE(waitUntil([&] { return content.isVisible(); }, viruro::test::patience)); // a hidden button takes no keys
    // Alternating expectations make each press of Space a toggle, checked four times in a row, not
    // just the first press.
    for (const bool playing : {true, false, true, false}) {
        QTest::keyClick(view->windowHandle(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return player.isPlaying() == playing; }, viruro::test::patience))
            << "after Space the replay should be " << (playing ? "playing" : "paused");
        EXPECT_EQ(content.transport().playButton().accessibleName(), playing ? "Pause" : "Play");
    }
    EXPECT_EQ(player.position(), 0) << "Space never jumps";
}

TEST_F(ReplayScreenTest, TheTransportStaysWholeBesideTheCueListInTheNarrowestWindow)
{
    // The trailing `true` gives the recording audio, which the volume slider check below needs.
    ReplayContent& content = open(fixture.record("Show", at(0), 65, {}, true));
    // As narrow as the recordings window at its smallest leaves it beside the recordings list;
    // there the window's splitter gives it less than its layout would ask for.
    view->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    view->setMinimumSize(0, 0);
    // 760 points wide.
    view->resize(980 - 220, 640);
    QApplication::processEvents();
    TransportBar& bar = content.transport();
    ASSERT_NE(bar.volumeSlider(), nullptr);
    // The bar must not be squeezed below its own minimum width.
    EXPECT_LE(bar.minimumSizeHint().width(), bar.width());
    // Each label keeps at least its preferred width, so no text in the bar is cut.
    for (QLabel* label : bar.findChildren<QLabel*>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    EXPECT_GE(bar.volumeSlider()->width(), 24);
}

TEST_F(ReplayScreenTest, TheCueAndTheStatisticsStayPutAsTheLevelAndTheFeedbackBannerComeAndGo)
{
    ReplayContent& content = open(fixture.record(
        "Show", at(0), 60, {RecordingFixture::cue("12", "Thunder Approaches Across the Moor", at(0), at(60))}));
    // Posted layout requests are sent before the remaining events are processed, so the geometry
    // read afterwards is final.
    auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    };
    settle();
    // Geometries taken before a level and the feedback banner appear, to compare against
    // afterwards.
    const QRect cue = content.currentCue().geometry();
    const QRect statistics = content.statistics().geometry();

    content.player().seek(20); // a level in place of the dashes
    Spectrum ringing;
    ringing.peak = feedbackTone();
    // Fifteen spectra with a feedback peak, 0.1 s apart, are fed to the player's meter so that it
    // raises the feedback warning.
    for (int i = 1; i <= 15; ++i)
        content.player().meter().ingest(withSpectrum(ringing), fixture.clock.now() + Seconds(0.1 * i));
    const auto* banner = content.findChild<FeedbackWarningView*>();
    ASSERT_NE(banner, nullptr);
    ASSERT_FALSE(banner->shownTitle().isEmpty());
    settle();
    // Neither the level nor the banner may shift the cue or the statistics.
    EXPECT_EQ(content.currentCue().geometry(), cue);
    EXPECT_EQ(content.statistics().geometry(), statistics);
}

TEST_F(ReplayScreenTest, CueRowsJumpAndMarkTheCuesAtThePlayhead)
{
    // Given out of order. Sorted by start they run Preshow 5 s, Overture 10 s, Walk-in 12 s, After
    // the end 500 s, which is the row order checked below.
    const std::vector<CueRecord> cues{
        RecordingFixture::cue("2", "Overture", at(10), at(40)),
        RecordingFixture::cue("1", "Preshow", at(5), at(20)),
        RecordingFixture::cue("", "Walk-in music", at(12), at(30)),
        RecordingFixture::cue("9", "After the end", at(500), std::nullopt),
    };
    ReplayContent& content = open(fixture.record("Show", at(0), 60, cues));
    SessionPlayer& player = content.player();
    ReplayCueList& list = content.cueList();
    ASSERT_EQ(list.rows().size(), 4u);
    EXPECT_EQ(list.rows()[0]->cue().name, "Preshow");
    EXPECT_EQ(list.emptyState(), nullptr);
    // At position 0 no cue has started yet, the earliest starts at 5 s.
    EXPECT_EQ(content.currentCue().texts(), (QStringList{"CUE", "No cue running"}));

    // At 12 s the preshow (5 to 20), the overture (10 to 40) and the walk-in (12 to 30) are all
    // running, so rows 0 to 2 are current.
    list.rows()[2]->click(); // the walk-in music at 12 s
    EXPECT_NEAR(player.position(), 12, 0.1);
    for (std::size_t row = 0; row < 3; ++row)
        EXPECT_TRUE(list.rows()[row]->isCurrent()) << row;
    EXPECT_FALSE(list.rows()[3]->isCurrent());
    // The last of the running cues, in session order, with how many more run.
    EXPECT_EQ(test::words(content.currentCue().texts()), (QStringList{"CUE", "Walk-in music", "and 2 more running"}));

    // At 10 s only the preshow and the overture run. The walk-in starts at 12, so it is not
    // current and one more cue is counted.
    list.rows()[1]->click(); // the overture at 10 s, while the preshow still runs
    EXPECT_EQ(test::words(content.currentCue().texts()), (QStringList{"CUE", "2", "Overture", "and 1 more running"}));
    EXPECT_FALSE(list.rows()[2]->isCurrent());
    const double before = player.position();
    // The cue starts at 500 s, past the end of the 60 s recording, so the position stays where it
    // was.
    list.rows()[3]->click(); // starts after the last frame: nowhere to go
    EXPECT_EQ(player.position(), before);

    // The cue list hides and shows with the bar's toggle.
    EXPECT_TRUE(content.transport().cuesToggle().isChecked());
    // Unchecking the toggle hides the list; the toggle starts checked.
    content.transport().cuesToggle().click();
    EXPECT_FALSE(content.showsCues());
    EXPECT_TRUE(list.isHidden());
}

TEST_F(ReplayScreenTest, ARecordingWithoutCuesSaysSo)
{
    // A 5 s recording with audio and no cues.
    ReplayContent& content = open(fixture.record("Quiet", at(0), 5, {}, true));
    ASSERT_NE(content.cueList().emptyState(), nullptr);
    EXPECT_EQ(content.cueList().emptyState()->title(), "No Cues");
    EXPECT_TRUE(content.cueList().rows().empty());
    // With audio the volume slider writes the player's volume.
    QSlider* volume = content.transport().volumeSlider();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->accessibleName(), "Replay volume");
    // A quarter of the slider's range gives a player volume of 0.25.
    volume->setValue(volume->maximum() / 4);
    EXPECT_FLOAT_EQ(content.player().volume(), 0.25f);
}

// In a column narrower than "No cue running" the placeholder is shortened to an ellipsis,
// not clipped: the narrow rendering is no crop of the whole one, and no glyph reaches the edge.
TEST_F(ReplayScreenTest, NoCueRunningEndsInAnEllipsisInANarrowColumn)
{
    ReplayContent& content = open(fixture.record("Quiet", at(0), 5));
    // A separate cue display on the same player, so its width can be set freely outside the
    // content's layout.
    ReplayCurrentCue cue(content.player());
    cue.show();
    ASSERT_TRUE(cue.texts().contains("No cue running"));
    const int height = cue.sizeHint().height();
    const auto render = [&](int width) {
        cue.resize(width, height);
        // Renders onto a white image, so any non-white pixel is ink from the widget.
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        cue.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The full text, with 20 points to spare.
    const QImage whole = render(cue.sizeHint().width() + 20);
    for (const double share : {0.5, 0.75, 0.9}) {
        // For example, a preferred width of 200 gives 100, 150 and 180.
        const int width = static_cast<int>(cue.sizeHint().width() * share);
        const QImage narrow = render(width);
        // If the narrow image equals the left part of the wide one, the text was only cropped, not
        // shortened.
        EXPECT_NE(narrow, whole.copy(0, 0, width, height)) << width << ": clipped, not shortened";
        int inkAtTheEdge = 0;
        // Counts non-white pixels in the last column; any at all means a glyph runs into the edge.
        for (int y = 0; y < height; ++y)
            inkAtTheEdge += narrow.pixel(width - 1, y) != qRgb(255, 255, 255);
        EXPECT_EQ(inkAtTheEdge, 0) << width << ": a glyph cut at the edge";
    }
}

TEST_F(ReplayScreenTest, HidingTheReplayClosesItsPlayerAndShowingItAgainMakesANewOne)
{
    open(fixture.record("Show", at(0), 30));
    // The first player, kept to compare with the one made after showing the view again.
    SessionPlayer* first = view->player();
    first->play();
    // Hiding the view must stop playback.
    view->hide();
    EXPECT_FALSE(first->isPlaying());
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->player() != first; }, patience));
    // `made` records each player the view made; the first has expired, so hiding destroyed it.
    EXPECT_EQ(fixture.made.size(), 2u);
    EXPECT_TRUE(fixture.made.front().expired());
}

} // namespace

/*
 * Drives a shown MonitorView with mic alerts and a Dante monitor attached. It feeds in simulated
 * QLab, roster and mic-issue state, then checks which view holds the side column, where banners
 * and panels sit, and how the side transition runs. Fixture members are built in declaration
 * order, so the clock and fake DNS-SD exist before the meter and Dante monitor, and all of those
 * exist before the view that takes them. runTimecode and showDevices each replace the whole
 * earlier state of their source rather than add to it.
 */
#include <QApplication>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "TestDates.h"
#include "dante/DanteMonitor.h"
#include "fakes/FakeDnsSd.h"
#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "qlab/QLabClient.h"
#include "views/meter/LevelReadout.h"
#include "views/meter/MonitorView.h"
#include "views/meter/spectrum/SpectrumView.h"
#include "views/monitors/DanteStatusView.h"
#include "views/monitors/DanteWidget.h"
#include "views/monitors/DropoutFlash.h"
#include "views/monitors/MicAlertsView.h"
#include "views/show/CurrentCueView.h"
#include "views/show/TimecodeReadout.h"

namespace viruro {
namespace {

using test::at;
using Side = MonitorView::SideColumn;

class MonitorViewMonitorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        monitor.addMicAlerts(mics);
        monitor.addDante(dante);
        // 560 by 720 is the size at which the window scale is exactly 1, so the 20 by 12 corner
        // offset and 16-point margin checked below are unscaled values.
        monitor.resize(560, 720);
        monitor.show();
    }
    void runTimecode(bool runs)
    {
        QLabCue timecode;
        timecode.id = "tc";
        timecode.type = "Timecode";
        timecode.timecodeStart = "01:00:00:00";
        qlab.simulate(QLabClient::State::connected, QStringLiteral("Show"),
            runs ? std::vector<QLabCue>{timecode} : std::vector<QLabCue>{});
    }
    void showDevices(int count)
    {
        // showDevices(0) leaves this roster empty, which is how the tests make the Dante panel
        // leave.
        DanteRoster roster;
        for (int i = 0; i < count; ++i)
            roster.seen("Device-" + std::to_string(i), {}, at(0));
        dante.simulate(roster);
    }

    ManualClock clock;
    AppSettings settings{nullptr, nullptr};
    MeterModel meter{clock};
    QLabClient qlab{AppClock::shared()};
    MicMonitor mics{nullptr, nullptr, AppClock::shared()};
    test::FakeDnsSd dnsSd;
    DanteMonitor dante{dnsSd, clock};
    MonitorView monitor{meter, settings, qlab, clock};
};

TEST_F(MonitorViewMonitorsTest, DanteTakesTheSideColumnOrThePillNeverBoth)
{
    EXPECT_EQ(monitor.sideColumn(), Side::none);
    EXPECT_FALSE(monitor.danteStatus()->showsPill()) << "no devices";

    showDevices(6);
    EXPECT_EQ(monitor.sideColumn(), Side::dante);
    EXPECT_TRUE(monitor.danteWidget()->isVisible());
    EXPECT_FALSE(monitor.danteStatus()->showsPill());

    // A running timecode outranks Dante: it takes the column at once, and Dante falls back to the
    // pill at 20, 12.
    runTimecode(true);
    EXPECT_EQ(monitor.sideColumn(), Side::timecode);
    EXPECT_TRUE(monitor.timecode().isVisible());
    EXPECT_FALSE(monitor.danteWidget()->isVisible()) << "the timecode takes its place at once";
    EXPECT_TRUE(monitor.danteStatus()->showsPill());
    EXPECT_TRUE(monitor.danteStatus()->isVisible());
    EXPECT_EQ(monitor.danteStatus()->geometry().topLeft(), QPoint(20, 12)) << "top leading corner";

    // With Dante switched off neither place shows it, even once the timecode frees the column;
    // switching it on again reclaims the column only while devices remain.
    monitor.setShowsDante(false);
    EXPECT_FALSE(monitor.danteStatus()->showsPill());
    runTimecode(false);
    EXPECT_EQ(monitor.sideColumn(), Side::none) << "Dante is not shown";
    monitor.setShowsDante(true);
    EXPECT_EQ(monitor.sideColumn(), Side::dante);
    showDevices(0);
    EXPECT_EQ(monitor.sideColumn(), Side::none);
}

TEST_F(MonitorViewMonitorsTest, ThePanelFitsTheSmallestWindow)
{
    mics.simulate({MicIssue{"demo#3", "VARNOCK", MicIssue::Kind::dropout, at(0)}});
    showDevices(6);
    // 480 by 600 gives a scale of 600/720, about 0.833; processEvents then lets the resize's
    // layout settle before any geometry is read.
    monitor.resize(480, 600);
    QCoreApplication::processEvents();
    const DanteWidget& panel = *monitor.danteWidget();
    EXPECT_LE(panel.drawnHeight(), panel.height());
    EXPECT_LE(panel.geometry().bottom(), monitor.micAlerts()->geometry().top());
    const auto more = panel.shownMoreText();
    const std::size_t listed = panel.listedNames().size();
    EXPECT_GT(listed, 0u);
    // Names that do not fit are counted in the overflow line: four listed of six reads "+2 more".
    // When all six fit, the line is not checked.
    if (listed < 6) {
        EXPECT_EQ(more, QStringLiteral("+%1 more").arg(6 - listed));
    }
}

TEST_F(MonitorViewMonitorsTest, BannersSitUnderTheHeaderAndTheFlashBehindEverything)
{
    mics.simulate({MicIssue{"demo#3", "VARNOCK", MicIssue::Kind::dropout, at(0)}});
    ASSERT_EQ(monitor.micAlerts()->banners().size(), 1u);
    EXPECT_GE(monitor.micAlerts()->geometry().top(), monitor.currentCue().geometry().bottom());
    EXPECT_EQ(monitor.micAlerts()->contentsMargins().top(), 16) << "16 points above at scale 1";

    // Doubling both sides doubles the scale to 2, which the alerts and the Dante widget pick up,
    // and which doubles the 16-point top margin to 32.
    monitor.resize(1120, 1440);
    EXPECT_EQ(monitor.micAlerts()->scale(), 2.0);
    EXPECT_EQ(monitor.danteWidget()->scale(), 2.0);
    EXPECT_EQ(monitor.micAlerts()->contentsMargins().top(), 32);

    // The red layer lies under every other child and covers the whole monitor.
    const auto widgets = monitor.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // A parent's list of child widgets follows stacking order from the bottom, so the flash coming
    // first means every other child paints over it.
    EXPECT_EQ(widgets.front(), monitor.dropoutFlash());
    EXPECT_EQ(monitor.dropoutFlash()->geometry(), monitor.rect());

    // Clearing the issues before hiding alerts leaves the next dropout as the only source of a
    // banner, so an empty list shows that the setting blocks new ones.
    mics.simulate({});
    monitor.setShowsMicAlerts(false);
    mics.simulate({MicIssue{"demo#3", "VARNOCK", MicIssue::Kind::dropout, at(0)}});
    EXPECT_TRUE(monitor.micAlerts()->banners().empty());
}

TEST_F(MonitorViewMonitorsTest, BannersThatWrapTakeTheirRoomFromTheGraphsNotFromTheLevel)
{
    const auto graphRow = [this] { return monitor.findChild<SpectrumView*>()->parentWidget()->height(); };
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int withoutBanners = graphRow();
    mics.simulate({MicIssue{"A#1", "VARNOCK", MicIssue::Kind::dropout, at(0)}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto* readout = monitor.findChild<LevelReadout*>();
    ASSERT_NE(readout, nullptr);
    const int level = readout->height();
    const int graphs = graphRow();

    // Two rows: with the gap under them the graphs stay above their least height.
    std::vector<MicIssue> rack;
    rack.reserve(3);
    for (int i = 0; i < 3; ++i)
        rack.push_back(MicIssue{"R" + std::to_string(i), "Ensemble " + std::to_string(i), MicIssue::Kind::receiverOffline, at(0)});
    mics.simulate(rack);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(monitor.micAlerts()->rows().rows.size(), 2u);
    // The readout keeps its height while the graph row gives up exactly the height of the rows
    // past the first.
    EXPECT_EQ(readout->height(), level);
    EXPECT_EQ(graphRow(), graphs - monitor.micAlerts()->furtherRowsHeight());
    EXPECT_LE(monitor.micAlerts()->geometry().bottom(), readout->mapTo(&monitor, QPoint(0, 0)).y());

    // Once the banners have left, the graphs have their height back.
    mics.simulate({});
    // Each poll also delivers deferred deletions, so banners already scheduled for deletion stop
    // holding room before the heights are compared.
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return graphRow() == withoutBanners;
    }, viruro::test::patience));
}

TEST_F(MonitorViewMonitorsTest, ThePanelLeavesInItsTransitionShorterWithLessMotion)
{
    QVariantAnimation& transition = monitor.sideTransition();
    for (const auto& [reduces, length] : {std::pair{false, 800}, std::pair{true, 300}}) {
        monitor.setReducesMotion(reduces);
        showDevices(6);
        transition.setCurrentTime(transition.duration());
        ASSERT_TRUE(monitor.danteWidget()->isVisible());
        showDevices(0);
        ASSERT_EQ(transition.duration(), length);
        transition.setCurrentTime(length / 2);
        EXPECT_TRUE(monitor.danteWidget()->isVisible()) << "fades out in its place";
        // Time 0 is the hidden end of the transition: the panel stays in place while it fades and
        // hides only there.
        transition.setCurrentTime(0);
        EXPECT_FALSE(monitor.danteWidget()->isVisible());
    }
}

} // namespace
} // namespace viruro

/*
 * Builds the demo app around a temporary library and the test's own clock, shows the main window,
 * and follows one demo scenario through the monitor view. It checks that the single microphone
 * dropout banner comes and goes with the mic-monitoring setting, and that the Dante dropout moves
 * from the pill into the side widget once QLab connects. It then checks that an urgent crew
 * message starts one flash, that a 200×200 resize still leaves the monitor at least 480×600, and
 * that the header clears the corner overlays.
 */
#include <algorithm>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "app/MainWindow.h"
#include "app/ViruroApp.h"
#include "crew/CrewChat.h"
#include "model/AppModel.h"
#include "views/show/QLabStatusView.h"
#include "views/meter/MonitorView.h"
#include "views/monitors/DanteStatusView.h"
#include "views/monitors/DanteWidget.h"
#include "views/monitors/DropoutFlash.h"
#include "views/monitors/MicAlertBanner.h"
#include "views/monitors/MicAlertsView.h"

namespace viruro {
namespace {

TEST(MainWindowMonitorsTest, DemoShowsTheMicrophoneDropoutAndTheWindowKeepsItsMinimumSize)
{
    QTemporaryDir library;
    ManualClock clock;
    AppModelEnvironment environment;
    environment.clock = &clock;
    environment.libraryFolder = library.path();
    ViruroApp app(*qApp, std::make_unique<AppModel>(AppModel::Mode::demo, nullptr, std::move(environment)));
    MainWindow& window = app.mainWindow();
    window.show();

    MicAlertsView* alerts = window.monitor().micAlerts();
    ASSERT_NE(alerts, nullptr);
    const auto banners = alerts->banners();
    ASSERT_EQ(banners.size(), 1u);
    // The title goes through test::words before it is compared; the middle dot separates the
    // microphone's name from its state.
    EXPECT_EQ(test::words(banners[0]->title()), QStringLiteral("VARNOCK \u00B7 Dropout"));
    EXPECT_TRUE(banners[0]->isVisible());

    app.model().settings().setMicMonitoringEnabled(false);
    // processEvents lets any work queued by the setting change run before the banner list is read
    // again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts->banners().empty()) << "alerts follow the setting, also in demo mode";
    app.model().settings().setMicMonitoringEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts->banners().size(), 1u);

    // The demo's timecode takes the side column, so its dropout shows in the pill; without
    // it, in the side panel.
    MonitorView& monitor = window.monitor();
    ASSERT_NE(monitor.danteStatus(), nullptr);
    // While timecode holds the side column, the Dante problem appears only as a warning pill whose
    // text ends in " offline".
    EXPECT_TRUE(monitor.danteStatus()->showsPill());
    EXPECT_TRUE(monitor.danteStatus()->pill().isWarning);
    EXPECT_TRUE(monitor.danteStatus()->pill().text.endsWith(QStringLiteral(" offline")));
    // With QLab connected, the side column switches to the Dante widget, which the demo fills with
    // five of its six devices online.
    app.model().qlab().simulate(QLabClient::State::connected, QStringLiteral("Show"), {});
    EXPECT_EQ(monitor.sideColumn(), MonitorView::SideColumn::dante);
    EXPECT_TRUE(monitor.danteWidget()->isVisible());
    EXPECT_EQ(monitor.danteWidget()->captionText(), QStringLiteral("5 of 6 online"));

    // An urgent crew message flashes the monitor too.
    int flashes = 0;
    // The counter is read with no event processing in between, so the flash has to start inside
    // the receive call.
    QObject::connect(monitor.dropoutFlash(), &DropoutFlash::flashStarted, [&flashes] { ++flashes; });
    app.model().crew().chat().receive(
        ChatMessage::make("Stage", "Hold", Date{Seconds(1000)}, true), true);
    EXPECT_EQ(flashes, 1);

    // 200×200 is below the monitor's minimum, so the window cannot shrink it past 480×600.
    window.resize(200, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(window.monitor().width(), 480);
    EXPECT_GE(window.monitor().height(), 600);

    // At the smallest size the header starts below the overlays in the top corners (the
    // Dante pill and the QLab status), not under them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto* qlabStatus = monitor.findChild<QLabStatusView*>();
    ASSERT_NE(qlabStatus, nullptr);
    // The lower of the two overlays' bottom edges is the line the header has to start below.
    const int overlaysBottom = std::max(monitor.danteStatus()->geometry().bottom(), qlabStatus->geometry().bottom());
    const auto captions = monitor.findChildren<QWidget*>();
    const auto cueCaption = std::find_if(captions.begin(), captions.end(),
        [](const QWidget* caption) { return caption->accessibleName() == QStringLiteral("CURRENT CUE"); });
    ASSERT_NE(cueCaption, captions.end());
    // The caption's top is mapped into the monitor's coordinates so it can be compared with the
    // overlays' geometry.
    EXPECT_GT((*cueCaption)->mapTo(&monitor, QPoint(0, 0)).y(), overlaysBottom);
}

} // namespace
} // namespace viruro

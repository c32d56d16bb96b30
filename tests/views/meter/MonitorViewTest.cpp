/*
 * Tests the monitor view's scale, audio notice, feedback warning, QLab status, timecode panel and
 * graph row, along with WindowScale, AudioNotice and DimmingOverlay on their own. WindowScale and
 * AudioNotice are pure functions checked against tables of inputs. The MonitorViewTest fixture
 * holds a manual clock, settings, a meter model and a QLab client; each test builds its own
 * MonitorView over them, drives those sources and reads back the view's visibility, text and
 * geometry. The feedback-warning test also keeps reference renders for each size and appearance.
 */
#include <QAccessible>
#include <QLabel>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "MeterFeed.h"
#include "TestAppearances.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "qlab/QLabClient.h"
#include "views/meter/AudioNotice.h"
#include "views/meter/DimmingOverlay.h"
#include "views/meter/FeedbackWarningView.h"
#include "views/meter/LevelReadout.h"
#include "views/meter/MonitorView.h"
#include "views/meter/NoticeView.h"
#include "views/show/QLabStatusView.h"
#include "views/show/TimecodeReadout.h"
#include "views/common/RoleLabel.h"
#include "views/common/WindowScale.h"

namespace viruro {
namespace {

using Status = AudioInput::Status;
using Action = AudioNotice::Action;

TEST(WindowScaleTest, FollowsTheSmallerSideWithinItsLimits)
{
    // At 480 by 600 the height ratio 600/720, about 0.833, is below the width ratio 480/560, about
    // 0.857, so the height sets the scale.
    EXPECT_NEAR(WindowScale::forSize({480, 600}), 600.0 / 720.0, 1e-12);
    EXPECT_DOUBLE_EQ(WindowScale::forSize({1120, 1440}), 2.0);
    // 400 by 500 would give about 0.69 and is held at the lower limit 0.8, as is an empty size;
    // 2000 by 2400, about 3.33, is capped at 3.
    EXPECT_DOUBLE_EQ(WindowScale::forSize({400, 500}), 0.8);
    EXPECT_DOUBLE_EQ(WindowScale::forSize({2000, 2400}), 3.0);
    EXPECT_DOUBLE_EQ(WindowScale::forSize({0, 0}), 0.8);
}

TEST(AudioNoticeTest, OnlyALiveInputThatCannotMeasureIsExplained)
{
    for (Status status : {Status::stopped, Status::running, Status::permissionDenied, Status::deviceUnavailable,
             Status::failed})
        EXPECT_FALSE(AudioNotice::forInput(false, status)) << "demo and inert mode never explain";
    // A stopped or running input is never explained, whether or not a sound server answers.
    for (bool serverAnswers : {true, false}) {
        EXPECT_FALSE(AudioNotice::forInput(true, Status::stopped, serverAnswers));
        EXPECT_FALSE(AudioNotice::forInput(true, Status::running, serverAnswers));
    }

    struct Case {
        Status status;
        bool serverAnswers;
        const char* message;
        const char* title;
        Action action;
    };
    const char* noServer = "No sound server answers. The level shows as soon as one does.";
    const Case cases[] = {
        {Status::permissionDenied, true, "Viruro Live needs access to your microphone to measure sound level.",
            "Open Privacy Settings", Action::openPrivacySettings},
        {Status::deviceUnavailable, true, "Your selected audio input isn't available.", "Choose Input",
            Action::chooseInput},
        {Status::failed, true, "The audio input couldn't be started.", "Try Again", Action::retry},
        // Without a server the input is not to blame.
        {Status::deviceUnavailable, false, noServer, "Try Again", Action::retry},
        {Status::failed, false, noServer, "Try Again", Action::retry},
    };
    // Every case must yield a notice whose message, button title and action all match. The last
    // two cases show that without a server the retry action replaces the input-specific one.
    for (const Case& c : cases) {
        const auto notice = AudioNotice::forInput(true, c.status, c.serverAnswers);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->message, c.message);
        EXPECT_EQ(notice->actionTitle, c.title);
        EXPECT_EQ(notice->action, c.action);
    }
}

class MonitorViewTest : public ::testing::Test {
protected:
    ManualClock clock;
    AppSettings settings{nullptr, nullptr};
    MeterModel meter{clock};
    QLabClient qlab{AppClock::shared()};
};

TEST_F(MonitorViewTest, ScaleFollowsTheSizeItIsGiven)
{
    MonitorView monitor(meter, settings, qlab, clock);
    monitor.resize(1120, 1440);
    monitor.show();
    EXPECT_DOUBLE_EQ(monitor.scale(), 2.0);
    // The readout's number size scales with the view: 264 at scale 2 is 132 at scale 1.
    EXPECT_DOUBLE_EQ(monitor.readout().numberSize(), 264);
    monitor.resize(480, 600);
    EXPECT_EQ(monitor.size(), QSize(480, 600)) << "the window's minimum content size fits";
    EXPECT_NEAR(monitor.scale(), 0.833, 1e-3);
    // The graph row is 150 scaled, so about 125 at this scale.
    EXPECT_EQ(monitor.graphRow().height(), WindowScale::scaled(150, monitor.scale()));
}

TEST_F(MonitorViewTest, NoticeReplacesTheReadoutAndReportsItsAction)
{
    MonitorView monitor(meter, settings, qlab, clock);
    monitor.resize(560, 720);
    monitor.show();
    std::vector<Action> actions;
    QObject::connect(&monitor, &MonitorView::noticeActionTriggered, [&](Action action) { actions.push_back(action); });
    EXPECT_TRUE(monitor.readout().isVisible());
    EXPECT_FALSE(monitor.noticeView().isVisible());

    monitor.setAudioNotice(AudioNotice::forInput(true, Status::deviceUnavailable));
    // The later notice replaces the earlier one, so the permission notice is what shows.
    monitor.setAudioNotice(AudioNotice::forInput(true, Status::permissionDenied));
    QApplication::processEvents();
    EXPECT_FALSE(monitor.readout().isVisible());
    ASSERT_TRUE(monitor.noticeView().isVisible());
    // The longest message wraps at the notice's full width, every line of it shown.
    const QLabel& message = monitor.noticeView().messageLabel();
    EXPECT_EQ(monitor.noticeView().width(), NoticeView::maximumWidth);
    EXPECT_EQ(message.width(), NoticeView::maximumWidth);
    EXPECT_GE(message.height(), message.heightForWidth(message.width()));

    // Switching notices retitles the button, and a click emits noticeActionTriggered once with the
    // notice's action.
    monitor.setAudioNotice(AudioNotice::forInput(true, Status::failed));
    EXPECT_EQ(monitor.noticeView().actionButton().text(), "Try Again");
    monitor.noticeView().actionButton().click();
    EXPECT_EQ(actions, std::vector<Action>{Action::retry});

    monitor.setAudioNotice(std::nullopt);
    EXPECT_TRUE(monitor.readout().isVisible());
    EXPECT_FALSE(monitor.noticeView().isVisible());
}

// The readout stays where it is as the feedback warning comes and goes, at the smallest
// size and a large one.
TEST_F(MonitorViewTest, TheReadoutStaysPutAsTheFeedbackWarningComesAndGoes)
{
    double t = 0;
    // feed ingests one interval per 0.1 s of simulated time and advances the shared t. That t
    // carries over between sizes and appearances, so timestamps only grow.
    const auto feed = [&](double seconds, const MeasurementInterval& each) {
        for (const double end = t + seconds; t < end; t += 0.1)
            meter.ingest(each, test::at(t));
    };
    const MeasurementInterval plain = test::withSpectrum(test::flatSpectrum(50, 1000), 88);
    // Both intervals read 88; the ringing one adds the feedback tone to the same flat spectrum.
    const MeasurementInterval ringing = test::withSpectrum(test::flatSpectrum(50, 1000, test::feedbackTone()), 88);
    for (const auto& [appearance, palette] : test::appearances()) {
        const test::AppearanceScope scope(palette);
        for (const QSize size : {QSize(480, 600), QSize(900, 1100)}) {
            const QString name = QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(appearance);
            MonitorView monitor(meter, settings, qlab, clock);
            monitor.resize(size);
            monitor.show();
            feed(1, plain);
            // Processes events and flushes layout requests before reading the readout's rectangle
            // in the monitor's coordinates.
            const auto place = [&] {
                QApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                return QRect(monitor.readout().mapTo(&monitor, QPoint(0, 0)), monitor.readout().size());
            };
            const QRect before = place();
            test::keepRenderSettled(monitor, QStringLiteral("monitor-without-warning-%1.png").arg(name));

            feed(1.5, ringing);
            ASSERT_TRUE(meter.feedbackWarning());
            EXPECT_EQ(place(), before) << name.toStdString() << ": the warning came";
            test::keepRenderSettled(monitor, QStringLiteral("monitor-with-warning-%1.png").arg(name));

            // Turning detection off and on, then feeding plain input, ends the warning; the wait
            // is for the warning view's title to empty after it goes.
            meter.setDetectsFeedback(false);
            meter.setDetectsFeedback(true);
            feed(0.5, plain);
            ASSERT_TRUE(test::waitUntil([&] { return monitor.findChild<FeedbackWarningView*>()->shownTitle().isEmpty(); },
                test::patience));
            EXPECT_EQ(place(), before) << name.toStdString() << ": the warning went";
        }
    }
}

TEST_F(MonitorViewTest, TheQLabStatusStaysWholeInTheTopTrailingCornerAsItsTextChanges)
{
    MonitorView monitor(meter, settings, qlab, clock);
    monitor.resize(560, 720);
    monitor.show();
    // The status is expected to end 20 scaled points in from the right edge.
    const int trailingEdge = monitor.width() - WindowScale::scaled(20, monitor.scale());
    for (QLabClient::State state : {QLabClient::State::off, QLabClient::State::passcodeRequired,
             QLabClient::State::noWorkspace, QLabClient::State::connected}) {
        qlab.simulate(state, std::nullopt, {});
        QApplication::processEvents();
        const QLabStatusView& status = monitor.qlabStatus();
        EXPECT_EQ(status.text(), QLabClient::title(state));
        // A width equal to the size hint means each state's title shows whole rather than clipped.
        EXPECT_EQ(status.width(), status.sizeHint().width()) << status.text().toStdString();
        // QRect::right is one pixel short of left plus width, hence the +1 to reach the edge.
        EXPECT_EQ(status.geometry().right() + 1, trailingEdge) << status.text().toStdString();
    }
}

TEST_F(MonitorViewTest, TimecodePanelAndGraphRowComeAndGoWithTheirSources)
{
    MonitorView monitor(meter, settings, qlab, clock);
    monitor.resize(560, 720);
    monitor.show();
    EXPECT_FALSE(monitor.timecode().isVisible());
    EXPECT_TRUE(monitor.graphRow().isVisible());

    QLabCue timecode;
    timecode.id = "tc";
    timecode.type = "Timecode";
    timecode.timecodeStart = "01:00:00:00";
    qlab.simulate(QLabClient::State::connected, QStringLiteral("Show"), {timecode});
    EXPECT_TRUE(monitor.showsTimecode());
    EXPECT_TRUE(monitor.timecode().isVisible());
    qlab.simulate(QLabClient::State::connected, QStringLiteral("Show"), {});
    EXPECT_FALSE(monitor.timecode().isVisible());

    // The graph row follows a setting rather than a source.
    settings.setShowModeShowsGraph(false);
    EXPECT_FALSE(monitor.graphRow().isVisible());
}

TEST(DimmingOverlayTest, DarkensTheWholeWindowAndLetsEveryClickThrough)
{
    QWidget window;
    window.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("Under"), &window);
    button->setGeometry(10, 10, 100, 40);
    DimmingOverlay overlay(window);
    window.show();

    EXPECT_FALSE(overlay.isVisible()) << "full brightness needs no layer";
    overlay.setBrightness(0.2);
    EXPECT_TRUE(overlay.isVisible());
    // Brightness 0.2 gives opacity 0.8, one minus the brightness.
    EXPECT_NEAR(DimmingOverlay::opacity(overlay.brightness()), 0.8, 1e-12);
    EXPECT_EQ(overlay.geometry(), window.rect());
    window.resize(400, 300);
    EXPECT_EQ(overlay.geometry(), window.rect());
    // childAt still finds the button under the overlay, so the layer passes pointer events
    // through.
    EXPECT_EQ(window.childAt(50, 30), button) << "the layer takes no pointer events";

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&overlay);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_DOUBLE_EQ(DimmingOverlay::opacity(1.0), 0);
    // Opacity stops at 0.8: brightness 0.05 would give 0.95 as one minus brightness, yet it reads
    // 0.8.
    EXPECT_DOUBLE_EQ(DimmingOverlay::opacity(0.05), 0.8);
}

} // namespace
} // namespace viruro

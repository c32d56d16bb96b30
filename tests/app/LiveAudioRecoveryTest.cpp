/*
 * Runs the live app against a private sound server that PULSE_SERVER points to, with an input
 * device picked in the settings. It checks that the meter measures the tone, then clears its
 * readings and shows a notice when the server dies. After a restart it expects measuring to resume
 * on the same input. The app uses the shared app clock, a PulseAudio backend and a fake DNS-SD.
 */
#include <chrono>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "PrivateSoundServer.h"
#include "ServiceGuard.h"
#include "app/MainWindow.h"
#include "app/ViruroApp.h"
#include "audio/PulseAudioBackend.h"
#include "fakes/FakeDnsSd.h"
#include "model/AppModel.h"
#include "model/AppearanceMode.h"
#include "views/meter/MonitorView.h"
#include "views/common/RoleLabel.h"
#include "views/meter/NoticeView.h"

using namespace std::chrono_literals;

namespace viruro {
namespace {

// The program measuring the 1 kHz tone of a sound server of the test's own, on the input the
// settings chose, while that server is killed and started again.
// VIRURO_WRITE_RENDERS names a folder to keep pictures of the window in, to look at.
TEST(LiveAudioRecoveryTest, TheLevelComesBackOnTheChosenInputWhenTheSoundServerRestarts)
{
    test::PrivateSoundServer server;
    VIRURO_REQUIRE_SERVICE(server.isRunning(), server.failure().toStdString());
    // The variable is set before the app is built, so the backend it creates talks to the private
    // server.
    const test::EnvironmentScope pulse("PULSE_SERVER", server.address().toUtf8().constData());
    const QString renders = qEnvironmentVariable("VIRURO_WRITE_RENDERS");

    QTemporaryDir library;
    auto settings = std::make_unique<AppSettings>(nullptr, nullptr);
    settings->setQlabEnabled(false);
    // The input is chosen up front, so the test can check later that the same device is active
    // again.
    settings->setInputDeviceUID("private_sine");
    AppModelEnvironment environment;
    environment.clock = &AppClock::shared();
    environment.libraryFolder = library.path();
    environment.audioBackend = std::make_unique<PulseAudioBackend>(2s, 250ms);
    environment.dnsSd = std::make_unique<test::FakeDnsSd>();
    ViruroApp app(*qApp, std::make_unique<AppModel>(AppModel::Mode::live, std::move(settings), std::move(environment)));
    MainWindow& window = app.mainWindow();
    window.resize(1180, 760);
    window.show();
    const MeterModel& meter = app.model().meter();
    const NoticeView& notice = window.monitor().noticeView();

    // The app counts as measuring only when level, band levels, dominant frequency and graph
    // points are all present and the notice is hidden.
    const auto measures = [&] {
        return meter.level() && meter.bandLevels() && meter.dominantFrequency() && !meter.graphPoints().empty()
            && notice.isHidden();
    };
    const auto render = [&](const char* name) {
        if (renders.isEmpty())
            return;
        for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
            app.model().settings().setAppearance(mode);
            // The level's colour eases into the new appearance.
            test::runEventLoop(600ms);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            window.grab().save(QDir(renders).filePath(
                QStringLiteral("%1-%2.png").arg(name, mode == AppearanceMode::light ? "light" : "dark")));
        }
        app.model().settings().setAppearance(AppearanceMode::system);
    };
    ASSERT_TRUE(test::waitUntil(measures, viruro::test::patience));
    // The dominant frequency may lie anywhere from 950 to 1050 Hz.
    EXPECT_NEAR(*meter.dominantFrequency(), 1000, 50);
    render("live-audio-measuring");

    // The notice says what is wrong, and nothing it measured before stays as if measured now.
    server.kill();
    ASSERT_TRUE(test::waitUntil([&] { return !notice.isHidden(); }, viruro::test::patience));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(notice.notice().message, "No sound server answers. The level shows as soon as one does.");
    // After the kill, every reading is empty rather than holding its last value.
    EXPECT_FALSE(meter.level());
    EXPECT_FALSE(meter.bandLevels());
    EXPECT_FALSE(meter.dominantFrequency());
    EXPECT_TRUE(meter.graphPoints().empty());
    const QLabel& message = notice.messageLabel();
    // A label at least as tall as heightForWidth for its width shows its wrapped text without
    // clipping.
    EXPECT_GE(message.height(), message.heightForWidth(message.width())) << "every line of the notice shows";
    render("live-audio-no-server");

    ASSERT_TRUE(server.start()) << server.failure().toStdString();
    EXPECT_TRUE(test::waitUntil(measures, viruro::test::patience)) << "the level does not come back once the server answers";
    // value_or supplies a default device when none is active, so the uid comparison fails instead
    // of dereferencing an empty optional.
    EXPECT_EQ(app.model().audio().activeDevice().value_or(AudioInputDevice{}).uid, "private_sine");
    render("live-audio-back");
}

} // namespace
} // namespace viruro

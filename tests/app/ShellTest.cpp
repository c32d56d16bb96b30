/*
 * Each test builds a ViruroApp around a model from makeModel, then drives it through menus,
 * windows and the model. The tests cover which commands are enabled, how the window registry opens
 * and closes windows, the error alert, quitting with a session running, icon shading per
 * appearance, where sheets are placed, the export dialog's starting folder and the
 * partial-recording warning. Every model made here shares the fixture's temporary library folder
 * and manual clock, so recordings saved during a test can be read back from library.path().
 */
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/AboutDialog.h"
#include "app/MainMenus.h"
#include "app/MainWindow.h"
#include "EnvironmentScope.h"
#include "app/ViruroApp.h"
#include "model/AppModel.h"
#include "sessions/CSVExporter.h"
#include "sessions/RecordingLibrary.h"
#include "views/common/DisplayColors.h"
#include "views/show/SessionToolbarButton.h"
#include "views/common/SymbolLine.h"
#include "model/AppSettings.h"
#include "EventLoopWait.h"
#include "FileSizeLimit.h"
#include "SyntheticIntervals.h"
#include "views/meter/DimmingOverlay.h"
#include "views/help/HelpView.h"
#include "views/monitors/DanteDevicesView.h"
#include "views/show/NewSessionSheet.h"
#include "views/show/SessionSummaryView.h"
#include "views/common/WindowRegistry.h"

namespace viruro {
namespace {

class ShellTest : public ::testing::Test {
protected:
    // Each call makes a new model over the fixture's library folder and clock. Inert mode is the
    // default.
    std::unique_ptr<AppModel> makeModel(AppModel::Mode mode = AppModel::Mode::inert)
    {
        AppModelEnvironment environment;
        environment.clock = &clock;
        environment.libraryFolder = library.path();
        // Outside inert mode the settings stay in memory too.
        auto settings = mode == AppModel::Mode::inert ? nullptr : std::make_unique<AppSettings>(nullptr, nullptr);
        return std::make_unique<AppModel>(mode, std::move(settings), std::move(environment));
    }

    // QTemporaryDir deletes the folder when the fixture is destroyed, so each test starts with an
    // empty library.
    QTemporaryDir library;
    ManualClock clock;
};

TEST_F(ShellTest, MenuCommandsFollowTheModel)
{
    ViruroApp app(*qApp, makeModel());
    AppModel& model = app.model();
    MainMenus& menus = app.menus();

    EXPECT_FALSE(menus.checkForUpdates().isEnabled()) << "no feed and not live";
    EXPECT_TRUE(menus.newSession().isEnabled());
    EXPECT_FALSE(menus.endSession().isEnabled());
    EXPECT_FALSE(menus.exportSession().isEnabled()) << "no session yet";

    menus.newSession().trigger();
    auto* sheet = app.mainWindow().findChild<NewSessionSheet*>();
    ASSERT_NE(sheet, nullptr) << "the new-session sheet opens";
    // Rejecting the sheet has to clear the model's presenting flag, not just close the sheet.
    sheet->reject();
    EXPECT_FALSE(model.isPresentingNewSession());

    // Starting a session through the controller is enough to flip the menus: New is disabled and
    // End and Export are enabled.
    model.sessionController().startSession(QStringLiteral("Friday"));
    EXPECT_FALSE(menus.newSession().isEnabled());
    EXPECT_TRUE(menus.endSession().isEnabled());
    EXPECT_TRUE(menus.exportSession().isEnabled());
    // Ending the session presents a summary named after the session, and Export stays enabled for
    // the session that just ended.
    menus.endSession().trigger();
    ASSERT_TRUE(model.presentedSummary());
    EXPECT_NE(app.mainWindow().findChild<SessionSummaryView*>(), nullptr) << "the summary sheet opens";
    EXPECT_EQ(model.presentedSummary()->name, "Friday");
    EXPECT_TRUE(menus.newSession().isEnabled());
    EXPECT_FALSE(menus.endSession().isEnabled());
    EXPECT_TRUE(menus.exportSession().isEnabled()) << "the last session can still be exported";

    model.settings().setScreenBrightness(1.0);
    EXPECT_FALSE(menus.brighter().isEnabled());
    // Eight dimmer steps from 1.0 leave the brightness a little above 0.2, as in MenuRulesTest, so
    // Dimmer must still be enabled.
    for (int step = 0; step < 8; ++step)
        menus.dimmer().trigger();
    EXPECT_TRUE(menus.dimmer().isEnabled());
    // A ninth step of 0.1 would go below 0.2, and the test expects exactly 0.2 afterwards.
    menus.dimmer().trigger();
    EXPECT_EQ(model.settings().screenBrightness(), 0.2);
    EXPECT_FALSE(menus.dimmer().isEnabled());
    EXPECT_TRUE(menus.brighter().isEnabled());
    // At brightness 0.2 the dimming overlay is expected to have an opacity of 0.8; the tolerance
    // absorbs floating-point drift.
    EXPECT_NEAR(DimmingOverlay::opacity(app.mainWindow().dimming().brightness()), 0.8, 1e-12);
}

TEST_F(ShellTest, WindowsOpenOnceByIdentifierFromTheirCommands)
{
    ViruroApp app(*qApp, makeModel());
    MainMenus& menus = app.menus();
    EXPECT_EQ(menus.help().shortcuts(),
        (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+?")), QKeySequence(Qt::Key_F1)}));

    menus.help().trigger();
    QWidget* help = app.windows().find(WindowIdentifier::help);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), "Viruro Live Help");
    // A second trigger has to return the same window from the registry instead of opening another.
    menus.help().trigger();
    EXPECT_EQ(app.windows().find(WindowIdentifier::help), help);

    QStringList listed;
    // The Window menu is read by its entries' texts; each window appears under its title.
    for (QAction* action : menus.windowMenu().actions())
        listed << action->text();
    EXPECT_FALSE(listed.contains(QStringLiteral("Viruro Live Help"))) << "help opens only from the Help menu";
    EXPECT_TRUE(listed.contains(QStringLiteral("Viruro Live")));

    // indexOf returns -1 when the entry is missing, and ASSERT_GE then stops the test before the
    // entry is used.
    const int dante = static_cast<int>(listed.indexOf(QStringLiteral("Dante Devices")));
    ASSERT_GE(dante, 0) << "the Dante window has its Window-menu entry";
    menus.windowMenu().actions().at(dante)->trigger();
    QWidget* devices = app.windows().find(WindowIdentifier::dante);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->windowTitle(), "Dante Devices");
    EXPECT_EQ(devices->size(), QSize(760, 460));
    // The check passes whether the registered window is the devices view itself or contains one.
    EXPECT_TRUE(qobject_cast<DanteDevicesView*>(devices) || devices->findChild<DanteDevicesView*>());

    // The settings and recordings commands (and the links that reuse them) open real windows.
    for (auto [action, identifier] : {std::pair{&menus.settings(), WindowIdentifier::settings},
             std::pair{&menus.recordings(), WindowIdentifier::recordings}}) {
        action->trigger();
        QWidget* window = app.windows().find(identifier);
        ASSERT_NE(window, nullptr) << identifier.toStdString();
        action->trigger();
        // Each command is triggered twice, and the registry has to return the window opened by the
        // first trigger.
        EXPECT_EQ(app.windows().find(identifier), window) << identifier.toStdString();
    }
}

TEST_F(ShellTest, EscapeAndControlWCloseEveryWindowButTheMainOne)
{
    ViruroApp app(*qApp, makeModel());
    app.show();
    std::vector<QString> identifiers;
    // Lists every registered window except the main one; five are expected.
    for (const WindowRegistry::Window& registered : app.windows().windows()) {
        if (registered.identifier != WindowIdentifier::main)
            identifiers.push_back(registered.identifier);
    }
    EXPECT_EQ(identifiers.size(), 5u);
    for (const QString& identifier : identifiers) {
        // Each window is opened and closed once for Escape and once for Ctrl+W.
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            const QPointer<QWidget> window = app.windows().open(identifier);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000)) << identifier.toStdString();
            QTest::keySequence(window->windowHandle(), keys);
            // A QPointer becomes null only when its widget is deleted, so this waits for the
            // window to be deleted, not just hidden. The registry must then forget it.
            EXPECT_TRUE(test::waitUntil([&] { return window.isNull(); }, viruro::test::patience))
                << identifier.toStdString() << " stays open after " << keys.toString().toStdString();
            EXPECT_EQ(app.windows().find(identifier), nullptr);
        }
    }
    // The main window stays: closing it ends the program.
    MainWindow& main = app.mainWindow();
    // bringToFront makes the main window active so that the Escape reaches it.
    app.bringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 10000));
    QTest::keySequence(main.windowHandle(), QKeySequence(Qt::Key_Escape));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.isVisible());
}

TEST_F(ShellTest, TheErrorAlertShowsTheMessageAndClearsItWhenClosed)
{
    ViruroApp app(*qApp, makeModel());
    app.show();
    AppModel& model = app.model();
    // Showing the main window starts the model's sources.
    EXPECT_TRUE(model.sources().hasStarted()) << "the main window starts the model when it shows";
    EXPECT_FALSE(app.mainWindow().hasFittedScreen()) << "inert mode leaves the window as it is";

    model.setErrorMessage(QStringLiteral("The disk is full."));
    QMessageBox* alert = app.mainWindow().errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), MainWindow::alertTitle);
    EXPECT_EQ(alert->text(), "The disk is full.");
    // Clicking OK clears the model's error message.
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(model.errorMessage());

    // Because closing the alert cleared the message, setting the same text again shows the alert
    // again.
    model.setErrorMessage(QStringLiteral("The disk is full."));
    EXPECT_NE(app.mainWindow().errorAlert(), nullptr) << "the same text can be shown again";
}

TEST_F(ShellTest, ClosingTheMainWindowQuitsAfterSavingTheRunningSession)
{
    ViruroApp app(*qApp, makeModel(AppModel::Mode::demo));
    AppModel& model = app.model();
    app.show();
    model.sessionController().startSession(QStringLiteral("Friday"));
    ASSERT_TRUE(model.sessionController().isSessionActive());
    const QPointer<QWidget> history = app.windows().open(WindowIdentifier::history);

    // The close is queued so that it runs once QApplication::exec has started its event loop.
    QTimer::singleShot(0, &app.mainWindow(), [&app] { app.mainWindow().close(); });
    QTimer stuck;
    stuck.setSingleShot(true);
    // If the program hangs, this timer ends the loop with code 1 after 30 seconds, so the test
    // fails instead of blocking.
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(30000);
    EXPECT_EQ(QApplication::exec(), 0) << "the program quits the normal way";

    EXPECT_FALSE(model.sessionController().isSessionActive());
    EXPECT_TRUE(history.isNull() || !history->isVisible()) << "no window is left behind";
    // Reading the library back checks that quitting ended the session and saved it to disk.
    const std::vector<Recording> saved = RecordingLibrary::scan(library.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().session.name, "Friday");
    EXPECT_TRUE(saved.front().session.end) << "the session was ended and saved";
}

// The mean lightness of what an icon paints, 0 (black) to 255 (white).
int lightness(const QIcon& icon, const QSize& size)
{
    // Converting to ARGB32 gives every icon the same pixel format before alpha and lightness are
    // read.
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    long long sum = 0;
    long long count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only pixels more than half opaque are counted, so the transparent background does
            // not pull the mean toward either end.
            if (pixel.alpha() > 128) {
                sum += pixel.lightness();
                ++count;
            }
        }
    }
    // Returns -1 when no pixel is opaque enough.
    return count > 0 ? static_cast<int>(sum / count) : -1;
}

TEST_F(ShellTest, IconsFollowAChangeOfAppearance)
{
    ViruroApp app(*qApp, makeModel());
    app.show();
    AppSettings& settings = app.model().settings();
    const QAbstractButton& record = app.mainWindow().sessionButton();
    // Going back to dark after light checks that the icon is repainted on each change, not only
    // the first one.
    for (AppearanceMode mode : {AppearanceMode::dark, AppearanceMode::light, AppearanceMode::dark}) {
        settings.setAppearance(mode);
        const int shade = lightness(record.icon(), record.iconSize());
        if (mode == AppearanceMode::dark)
            EXPECT_GT(shade, 160) << "light on the dark toolbar";
        else
            EXPECT_LT(shade, 100) << "dark on the light toolbar";
    }
    settings.setAppearance(AppearanceMode::system);
}

TEST_F(ShellTest, SheetsHangFromTheTopOfTheWindow)
{
    ViruroApp app(*qApp, makeModel());
    app.show();
    app.model().requestNewSession();
    auto* sheet = app.mainWindow().findChild<NewSessionSheet*>();
    ASSERT_NE(sheet, nullptr);
    const QWidget& content = *app.mainWindow().centralWidget();
    // The sheet's top edge has to sit at the top of the central widget in screen coordinates. Its
    // horizontal center may be up to 3 pixels from the content's center.
    EXPECT_EQ(sheet->frameGeometry().top(), content.mapToGlobal(QPoint(0, 0)).y());
    EXPECT_NEAR(sheet->frameGeometry().center().x(), content.mapToGlobal(content.rect().center()).x(), 3);
    sheet->reject();
}

TEST_F(ShellTest, ExportProposesItsNameInTheDocumentsOrTheHomeFolder)
{
    QTemporaryDir home;
    // HOME points at the fresh temporary folder for this test, so the Documents folder exists only
    // in the second pass.
    test::EnvironmentScope homeScope("HOME", home.path().toUtf8().constData());
    ViruroApp app(*qApp, makeModel());
    // A show whose name has double quotes, which the dialog would read as quoting.
    const QString proposed = QString::fromStdString(CSVExporter::suggestedFileName("A-B, \"x\"", true));
    // First pass: no Documents folder, so the dialog should start in the home folder. Second pass:
    // Documents is created and expected instead.
    for (const bool documentsExist : {false, true}) {
        const QString folder = documentsExist ? QDir(home.path()).filePath(QStringLiteral("Documents")) : home.path();
        if (documentsExist) {
            ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        }
        QString shownFolder;
        // chooseSavePath blocks in the dialog's modal loop. This zero-delay timer fires inside
        // that loop, records the folder shown and accepts the dialog, so the proposed name comes
        // back unchanged.
        QTimer::singleShot(0, [&shownFolder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            shownFolder = dialog->directory().absolutePath();
            static_cast<QDialog*>(dialog)->accept();
        });
        const std::optional<QString> path = app.model().sessionController().chooseSavePath(proposed);
        EXPECT_EQ(shownFolder, QDir(folder).absolutePath());
        EXPECT_EQ(path, QDir(folder).filePath(proposed)) << "the name comes back as proposed";
    }
}

TEST_F(ShellTest, ARecordingThatLosesDataIsWarnedOfAboveTheMonitorUntilTheSessionEnds)
{
    AppModelEnvironment environment;
    environment.clock = &clock;
    environment.libraryFolder = library.path();
    environment.demoTickInterval = std::chrono::hours(1);
    ViruroApp app(*qApp,
        std::make_unique<AppModel>(
            AppModel::Mode::demo, std::make_unique<AppSettings>(nullptr, nullptr), std::move(environment)));
    app.show();
    AppModel& model = app.model();
    MainWindow& window = app.mainWindow();
    // isVisibleTo checks the warning against the main window itself, not against whether the
    // window is on screen.
    const auto warningShown = [&] { return window.recordingWarning().isVisibleTo(&window); };

    model.sessionController().startSession(QStringLiteral("Full disk"));
    EXPECT_FALSE(warningShown());
    {
        // The file-size limit applies only inside this block, where the demo audio is written.
        test::FileSizeLimit fullDisk(2000);
        // Each block is 4800 samples, which at 48000 Hz is 0.1 s of audio; ten blocks make one
        // second.
        const std::vector<float> block(4800, 0.1f);
        for (int i = 0; i < 10; ++i)
            model.sessionController().recordDemoAudio(block, 48000, test::interval(70));
        // The warning is waited for because it may appear only after the write fails, not during
        // the call.
        EXPECT_TRUE(test::waitUntil(warningShown, viruro::test::patience)) << "as soon as a write fails";
    }
    // The warning's text stays after the limit is lifted, until the session ends.
    EXPECT_EQ(window.recordingWarning().text(), SessionController::partialRecordingMessage);

    model.endSession();
    // Ending the session hides the banner, and the summary sheet then shows the same message.
    EXPECT_FALSE(warningShown()) << "the summary tells of it now";
    ASSERT_TRUE(test::waitUntil([&] { return model.presentedSummary().has_value(); }, viruro::test::patience));
    auto* summary = window.findChild<SessionSummaryView*>();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->shownWarning(), SessionController::partialRecordingMessage);
}

} // namespace
} // namespace viruro

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>

#include <utility>

#include <gtest/gtest.h>

#include "app/AboutDialog.h"
#include "app/MainMenus.h"
#include "app/MainWindow.h"
#include "app/ViruroApp.h"
#include "model/AppModel.h"
#include "views/meter/DimmingOverlay.h"
#include "views/help/HelpView.h"
#include "views/show/NewSessionSheet.h"
#include "views/show/SessionSummaryView.h"
#include "views/common/WindowRegistry.h"

namespace viruro {
namespace {

class ShellTest : public ::testing::Test {
protected:
    std::unique_ptr<AppModel> makeModel()
    {
        AppModelEnvironment environment;
        environment.clock = &clock;
        environment.libraryFolder = library.path();
        return std::make_unique<AppModel>(AppModel::Mode::inert, nullptr, std::move(environment));
    }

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
    sheet->reject();
    EXPECT_FALSE(model.isPresentingNewSession());

    model.startSession(QStringLiteral("Friday"));
    EXPECT_FALSE(menus.newSession().isEnabled());
    EXPECT_TRUE(menus.endSession().isEnabled());
    EXPECT_TRUE(menus.exportSession().isEnabled());
    menus.endSession().trigger();
    ASSERT_TRUE(model.presentedSummary());
    EXPECT_NE(app.mainWindow().findChild<SessionSummaryView*>(), nullptr) << "the summary sheet opens";
    EXPECT_EQ(model.presentedSummary()->name, "Friday");
    EXPECT_TRUE(menus.newSession().isEnabled());
    EXPECT_FALSE(menus.endSession().isEnabled());
    EXPECT_TRUE(menus.exportSession().isEnabled()) << "the last session can still be exported";

    model.settings().setScreenBrightness(1.0);
    EXPECT_FALSE(menus.brighter().isEnabled());
    for (int step = 0; step < 8; ++step)
        menus.dimmer().trigger();
    EXPECT_TRUE(menus.dimmer().isEnabled());
    menus.dimmer().trigger();
    EXPECT_EQ(model.settings().screenBrightness(), 0.2);
    EXPECT_FALSE(menus.dimmer().isEnabled());
    EXPECT_TRUE(menus.brighter().isEnabled());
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
    menus.help().trigger();
    EXPECT_EQ(app.windows().find(WindowIdentifier::help), help);

    QStringList listed;
    for (QAction* action : menus.windowMenu().actions())
        listed << action->text();
    EXPECT_FALSE(listed.contains(QStringLiteral("Viruro Live Help"))) << "help opens only from the Help menu";
    EXPECT_TRUE(listed.contains(QStringLiteral("Viruro Live")));

    // The settings and recordings commands (and the links that reuse them) open real windows.
    for (auto [action, identifier] : {std::pair{&menus.settings(), WindowIdentifier::settings},
             std::pair{&menus.recordings(), WindowIdentifier::recordings}}) {
        action->trigger();
        QWidget* window = app.windows().find(identifier);
        ASSERT_NE(window, nullptr) << identifier.toStdString();
        action->trigger();
        EXPECT_EQ(app.windows().find(identifier), window) << identifier.toStdString();
    }
}

TEST_F(ShellTest, TheErrorAlertShowsTheMessageAndClearsItWhenClosed)
{
    ViruroApp app(*qApp, makeModel());
    app.show();
    AppModel& model = app.model();
    EXPECT_TRUE(model.hasStarted()) << "the main window starts the model when it shows";
    EXPECT_FALSE(app.mainWindow().hasFittedScreen()) << "inert mode leaves the window as it is";

    model.setErrorMessage(QStringLiteral("The disk is full."));
    QMessageBox* alert = app.mainWindow().errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), MainWindow::alertTitle);
    EXPECT_EQ(alert->text(), "The disk is full.");
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(model.errorMessage());

    model.setErrorMessage(QStringLiteral("The disk is full."));
    EXPECT_NE(app.mainWindow().errorAlert(), nullptr) << "the same text can be shown again";
}

} // namespace
} // namespace viruro

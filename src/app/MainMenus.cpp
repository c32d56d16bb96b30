/*
 * Builds the main window's menu bar in its constructor and keeps each command's enabled state in
 * step with the model. Commands call the root model or one of its parts, or ask the window
 * registry to open a window by its identifier. Four refresh slots are connected to the model's
 * change signals, and each also runs once at the end of construction, so the first state shown
 * already matches the model. The Window menu is rebuilt whole whenever the registry's list of
 * windows changes.
 */
#include "app/MainMenus.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "app/AboutDialog.h"
#include "app/MenuRules.h"
#include "model/AppModel.h"
#include "views/common/WindowRegistry.h"

namespace viruro {

// Parented to the main window, so it is deleted with it; the model and registry it keeps
// references to must live at least as long.
MainMenus::MainMenus(QMainWindow& window, AppModel& model, WindowRegistry& windows, AboutDialog& about)
    : QObject(&window), model_(model), windows_(windows)
{
    QMenuBar* bar = window.menuBar();

    // Linux has no application menu of its own; the program's menu stands first.
    QMenu* application = bar->addMenu(QStringLiteral("Viruro Live"));
    about_ = application->addAction(QStringLiteral("About Viruro Live"), &about, &AboutDialog::present);
    // NoRole keeps Qt from moving this action to another menu because of its text, here and on
    // each application-menu command below.
    about_->setMenuRole(QAction::NoRole);
    checkForUpdates_ = application->addAction(
        QStringLiteral("Check for Updates…"), &model.updater(), &AppUpdater::checkForUpdates);
    checkForUpdates_->setMenuRole(QAction::NoRole);
    application->addSeparator();
    settings_ = application->addAction(QStringLiteral("Settings…"), this,
        [this] { windows_.open(WindowIdentifier::settings); });
    settings_->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    settings_->setMenuRole(QAction::NoRole);
    application->addSeparator();
    quit_ = application->addAction(QStringLiteral("Quit Viruro Live"), qApp, &QApplication::quit);
    quit_->setShortcut(QKeySequence::Quit);
    quit_->setMenuRole(QAction::NoRole);

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    newSession_ = file->addAction(QStringLiteral("New Session…"), &model, &AppModel::requestNewSession);
    newSession_->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    endSession_ = file->addAction(QStringLiteral("End Session"), &model, [&model] { model.endSession(); });
    endSession_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+N")));
    file->addSeparator();
    recordings_ = file->addAction(QStringLiteral("Recordings…"), this,
        [this] { windows_.open(WindowIdentifier::recordings); });
    recordings_->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    exportSession_ = file->addAction(
        QStringLiteral("Export Session…"), &model, [&model] { model.sessionController().exportSession(); });
    exportSession_->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));

    QMenu* view = bar->addMenu(QStringLiteral("View"));
    resetStatistics_ = view->addAction(
        QStringLiteral("Reset Peak and Leq"), &model.meter(), &MeterModel::resetStatistics);
    resetStatistics_->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    view->addSeparator();
    // Each press steps the screen brightness by 0.1; MenuRules decides at which brightness each
    // command is disabled, and refreshBrightnessCommands applies that.
    brighter_ = view->addAction(QStringLiteral("Brighter"), &model.settings(),
        [&model] { model.settings().adjustScreenBrightness(0.1); });
    brighter_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Up")));
    dimmer_ = view->addAction(QStringLiteral("Dimmer"), &model.settings(),
        [&model] { model.settings().adjustScreenBrightness(-0.1); });
    dimmer_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Down")));
    view->addSeparator();

    windowMenu_ = bar->addMenu(QStringLiteral("Window"));

    QMenu* helpMenu = bar->addMenu(QStringLiteral("Help"));
    help_ = helpMenu->addAction(QStringLiteral("Viruro Live Help"), this,
        [this] { windows_.open(WindowIdentifier::help); });
    help_->setShortcuts({QKeySequence(QStringLiteral("Ctrl+?")), QKeySequence(Qt::Key_F1)});

    // Every shortcut works wherever the focus is in the main window.
    for (QAction* action : {settings_, quit_, newSession_, endSession_, recordings_, exportSession_,
             resetStatistics_, brighter_, dimmer_, help_})
        action->setShortcutContext(Qt::ApplicationShortcut);

    // Export depends on its own flag as well as on the session's state, so both signals lead to
    // the one refresh.
    const SessionController* sessions = &model.sessionController();
    connect(sessions, &SessionController::isSessionActiveChanged, this, &MainMenus::refreshSessionCommands);
    connect(sessions, &SessionController::canExportChanged, this, &MainMenus::refreshSessionCommands);
    connect(&model.settings(), &AppSettings::screenBrightnessChanged, this,
        &MainMenus::refreshBrightnessCommands);
    connect(&model.updater(), &AppUpdater::canCheckForUpdatesChanged, this, &MainMenus::refreshUpdateCommand);
    connect(&windows, &WindowRegistry::windowsChanged, this, &MainMenus::rebuildWindowMenu);
    // These first calls set the initial enabled states, since the connected signals only fire on
    // later changes.
    refreshSessionCommands();
    refreshBrightnessCommands();
    refreshUpdateCommand();
    rebuildWindowMenu();
}

void MainMenus::refreshSessionCommands()
{
    const bool active = model_.sessionController().isSessionActive();
    newSession_->setEnabled(MenuRules::canStartSession(active));
    endSession_->setEnabled(MenuRules::canEndSession(active));
    exportSession_->setEnabled(model_.sessionController().canExport());
}

void MainMenus::refreshBrightnessCommands()
{
    const double brightness = model_.settings().screenBrightness();
    brighter_->setEnabled(MenuRules::canBrighten(brightness));
    dimmer_->setEnabled(MenuRules::canDim(brightness));
}

void MainMenus::refreshUpdateCommand()
{
    checkForUpdates_->setEnabled(model_.updater().canCheckForUpdates());
}

void MainMenus::rebuildWindowMenu()
{
    // clear() removes and deletes the actions the menu created, so entries for windows that left
    // the registry disappear.
    windowMenu_->clear();
    for (const WindowRegistry::Window& window : windows_.windows()) {
        // Windows not listed are skipped and get no entry or shortcut here.
        if (!window.listedInWindowMenu)
            continue;
        // The identifier is captured by value, so the action does not depend on the loop variable
        // once the loop ends.
        QAction* action = windowMenu_->addAction(window.title, this,
            [this, identifier = window.identifier] { windows_.open(identifier); });
        action->setShortcut(window.shortcut);
        // Like the fixed commands, each window shortcut works wherever the focus is in the
        // application.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
}

} // namespace viruro

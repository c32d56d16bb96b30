#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;

namespace viruro {

class AboutDialog;
class AppModel;
class WindowRegistry;

// The menu bar of the main window: the application menu (About, updates, settings, quit),
// File (sessions, recordings, export), View (statistics reset, brightness), Window (every
// window by identifier) and Help. Each command calls the root model or opens a window by
// its identifier; the enabled commands follow the model as it changes.
class MainMenus final : public QObject {
    Q_OBJECT

public:
    MainMenus(QMainWindow& window, AppModel& model, WindowRegistry& windows, AboutDialog& about);

    QAction& about() const { return *about_; }
    QAction& checkForUpdates() const { return *checkForUpdates_; }
    QAction& settings() const { return *settings_; }
    QAction& newSession() const { return *newSession_; }
    QAction& endSession() const { return *endSession_; }
    QAction& recordings() const { return *recordings_; }
    QAction& exportSession() const { return *exportSession_; }
    QAction& resetStatistics() const { return *resetStatistics_; }
    QAction& brighter() const { return *brighter_; }
    QAction& dimmer() const { return *dimmer_; }
    QAction& help() const { return *help_; }
    QMenu& windowMenu() const { return *windowMenu_; }

private:
    void refreshSessionCommands();
    void refreshBrightnessCommands();
    void refreshUpdateCommand();
    void rebuildWindowMenu();

    AppModel& model_;
    WindowRegistry& windows_;
    QAction* about_;
    QAction* checkForUpdates_;
    QAction* settings_;
    QAction* quit_;
    QAction* newSession_;
    QAction* endSession_;
    QAction* recordings_;
    QAction* exportSession_;
    QAction* resetStatistics_;
    QAction* brighter_;
    QAction* dimmer_;
    QAction* help_;
    QMenu* windowMenu_;
};

} // namespace viruro

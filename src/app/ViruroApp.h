#pragma once

#include <memory>

#include <QObject>
#include <QPalette>

class QApplication;

namespace viruro {

class AboutDialog;
class AppModel;
class MainMenus;
class MainWindow;
class WindowRegistry;

// The application: the one root model, the windows it opens by identifier, the main
// window with its menus and the About panel, and the appearance that follows the setting.
class ViruroApp final : public QObject {
    Q_OBJECT

public:
    // Takes the model; the windows are made at once, the main window is shown by show().
    ViruroApp(QApplication& application, std::unique_ptr<AppModel> model);
    ~ViruroApp() override;

    // Opens the main window.
    void show();
    // Shows the main window in front of every other window.
    void bringToFront();

    AppModel& model() const { return *model_; }
    WindowRegistry& windows() const { return *windows_; }
    MainWindow& mainWindow() const { return *mainWindow_; }
    MainMenus& menus() const { return *menus_; }

private:
    void registerWindows();
    void applyAppearance();

    QApplication& application_;
    const QPalette desktopPalette_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<WindowRegistry> windows_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<AboutDialog> about_;
    MainMenus* menus_;
};

} // namespace viruro

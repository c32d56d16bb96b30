/*
 * Builds and owns the running application: the root model, the window registry, the main window,
 * the About panel and the menus. The constructor first sets the icon, the Escape filter and the
 * appearance, then makes the windows, registers them and attaches the menus to them. The
 * appearance is applied again each time the setting changes, always starting from the desktop's
 * own palette. Opening the main window is left to show(), so a caller can prepare the windows in
 * between. The destructor tears the windows down while the model still exists.
 */
#include "app/ViruroApp.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "app/AboutDialog.h"
#include "app/Appearance.h"
#include "app/MainMenus.h"
#include "app/MainWindow.h"
#include "app/PopupEscape.h"
#include "model/AppModel.h"
#include "views/show/CueHistoryView.h"
#include "views/help/HelpView.h"
#include "views/monitors/DanteDevicesView.h"
#include "views/recordings/RecordingsView.h"
#include "views/settings/SettingsView.h"
#include "views/common/WindowRegistry.h"

namespace viruro {

namespace {

// The program's icon, drawn from its bundled scalable picture at the sizes windows ask for.
QIcon applicationIcon()
{
    // Each pass paints the whole picture into a fresh transparent square, so the icon gets seven
    // pixmaps, from 16 to 256 pixels.
    QSvgRenderer renderer(QStringLiteral(":/" VIRURO_APP_ID ".svg"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // Drawing is finished before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

// desktopPalette_ is read in the initializer list, before applyAppearance changes the
// application's palette. This keeps the desktop's original colours as the base for every later
// appearance.
ViruroApp::ViruroApp(QApplication& application, std::unique_ptr<AppModel> model)
    : application_(application),
      desktopPalette_(application.palette()),
      model_(std::move(model)),
      windows_(std::make_unique<WindowRegistry>())
{
    application.setWindowIcon(applicationIcon());
    // The filter is parented to this object, so it lives as long as the application object does.
    application.installEventFilter(new PopupEscape(this));
    applyAppearance();
    // The first application happens on the line above; from here on, only changes trigger it
    // again.
    connect(&model_->settings(), &AppSettings::appearanceChanged, this, &ViruroApp::applyAppearance);

    mainWindow_ = std::make_unique<MainWindow>(*model_, *windows_);
    about_ = std::make_unique<AboutDialog>();
    // The main window is added as an already made window, not through a factory like the others.
    windows_->adopt(WindowIdentifier::main, mainWindow_.get());
    registerWindows();
    // The menus need the main window, the model, the registry and About, so they are made last.
    menus_ = new MainMenus(*mainWindow_, *model_, *windows_, *about_);
}

// The window factories capture this object and the model, so the registry goes first. No view is
// then left when the model is destroyed after this body.
ViruroApp::~ViruroApp()
{
    // The windows go before the model they show.
    windows_.reset();
    about_.reset();
    mainWindow_.reset();
}

void ViruroApp::show()
{
    windows_->open(WindowIdentifier::main);
}

void ViruroApp::bringToFront()
{
    windows_->open(WindowIdentifier::main);
}

void ViruroApp::registerWindows()
{
    // The factories make views from the model only when a window is opened. History is opened with
    // Ctrl+Y, and Help has no shortcut.
    windows_->add({WindowIdentifier::history, QStringLiteral("Cue History"), QSize(720, 420),
        QKeySequence(QStringLiteral("Ctrl+Y")), true,
        [this] { return new CueHistoryView(model_->sessions(), model_->clock()); }});
    windows_->add({WindowIdentifier::help, QStringLiteral("Viruro Live Help"), QSize(560, 640), {}, false,
        [] { return new HelpView(); }});
    SettingsView::registerWindow(*windows_, *model_);
    RecordingsView::registerWindow(*windows_, *model_);
    DanteDevicesView::registerWindow(*windows_, model_->settings(), model_->dante());
}

void ViruroApp::applyAppearance()
{
    // Each call starts from the saved desktop palette, so switching appearance back and forth does
    // not build up changes.
    Appearance::apply(application_, model_->settings().appearance(), desktopPalette_);
}

} // namespace viruro

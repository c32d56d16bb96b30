/*
 * Keeps two lists: the registrations, each with an identifier, a title, a size and a factory, and
 * the entries of windows that were opened or adopted, each held through a guarded pointer. open
 * looks up an entry first and otherwise calls the registration's factory. It turns the result into
 * a top-level window that deletes itself on close. The guarded pointer then reads null, so the
 * next open builds a new window. Adopted windows are recorded but never deleted here.
 */
#include "views/common/WindowRegistry.h"

#include <algorithm>

#include <QShortcut>
#include <QWidget>

namespace viruro {

WindowRegistry::WindowRegistry(QObject* parent) : QObject(parent) {}

WindowRegistry::~WindowRegistry()
{
    // Deletes only windows it made that still exist; a closed window was already deleted and its
    // guarded pointer reads null.
    for (Entry& entry : open_) {
        if (entry.owned && entry.window)
            delete entry.window.data();
    }
}

void WindowRegistry::add(Window window)
{
    // Matching by identifier lets a second registration replace the first in place, keeping its
    // position in the order.
    auto existing = std::find_if(windows_.begin(), windows_.end(),
        [&](const Window& registered) { return registered.identifier == window.identifier; });
    if (existing != windows_.end())
        *existing = std::move(window);
    else
        windows_.push_back(std::move(window));
    emit windowsChanged();
}

void WindowRegistry::adopt(const QString& identifier, QWidget* window, const QKeySequence& shortcut)
{
    // An adopted window is registered with its current title and no factory, so open can raise it
    // but returns null once it is gone.
    add(Window{identifier, window->windowTitle(), {}, shortcut, true, {}});
    if (Entry* known = entry(identifier)) {
        known->window = window;
        known->owned = false;
    } else {
        open_.push_back(Entry{identifier, window, false});
    }
}

bool WindowRegistry::contains(const QString& identifier) const
{
    return registration(identifier) != nullptr;
}

QWidget* WindowRegistry::find(const QString& identifier) const
{
    for (const Entry& entry : open_) {
        if (entry.identifier == identifier)
            return entry.window.data();
    }
    return nullptr;
}

QWidget* WindowRegistry::open(const QString& identifier)
{
    // An entry whose window was closed gives null here, the same as no entry at all.
    QWidget* window = find(identifier);
    if (window == nullptr) {
        const Window* registered = registration(identifier);
        if (registered == nullptr || !registered->makeContent)
            return nullptr;
        window = registered->makeContent();
        if (window == nullptr)
            return nullptr;
        // Reparenting to null with the Window flag makes the content a top-level window.
        window->setParent(nullptr, window->windowFlags() | Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        closeWithKeys(*window);
        window->setWindowTitle(registered->title);
        if (registered->defaultSize.isValid())
            window->resize(registered->defaultSize);
        else
            window->adjustSize();
        // An entry left from a closed window is reused, so open_ holds at most one entry per
        // identifier.
        if (Entry* known = entry(identifier)) {
            known->window = window;
            known->owned = true;
        } else {
            open_.push_back(Entry{identifier, window, true});
        }
    }
    // A minimized window is restored; otherwise show is enough. Either way it is then raised and
    // activated.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void WindowRegistry::closeWithKeys(QWidget& content)
{
    // Each window gets both shortcuts; the window context makes them fire only while that window
    // is the active one.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, &content);
        shortcut->setContext(Qt::WindowShortcut);
        // The shortcut is a child of content and is destroyed with it, so the reference the lambda
        // captures outlives every activation.
        connect(shortcut, &QShortcut::activated, &content, [&content] { content.window()->close(); });
    }
}

const WindowRegistry::Window* WindowRegistry::registration(const QString& identifier) const
{
    for (const Window& window : windows_) {
        if (window.identifier == identifier)
            return &window;
    }
    return nullptr;
}

WindowRegistry::Entry* WindowRegistry::entry(const QString& identifier)
{
    for (Entry& entry : open_) {
        if (entry.identifier == identifier)
            return &entry;
    }
    return nullptr;
}

} // namespace viruro

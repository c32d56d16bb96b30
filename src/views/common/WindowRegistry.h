#pragma once

#include <functional>
#include <vector>

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QWidget;

namespace viruro {

// The identifiers by which windows open one another.
namespace WindowIdentifier {
inline const QString main = QStringLiteral("main");
inline const QString history = QStringLiteral("history");
inline const QString recordings = QStringLiteral("recordings");
inline const QString dante = QStringLiteral("dante");
inline const QString help = QStringLiteral("help");
inline const QString settings = QStringLiteral("settings");
} // namespace WindowIdentifier

// The program's windows by identifier, each a single window: opening one that is open
// brings it to the front, opening one that is not creates it afresh from its factory.
// Every window it makes closes with Escape and Ctrl+W, as a utility window on a Linux
// desktop does; the main window, which it only adopts, does not.
// A closed window is destroyed, so its content starts anew the next time (a replay stops
// with its window). Main thread only.
class WindowRegistry final : public QObject {
    Q_OBJECT

public:
    struct Window {
        QString identifier;
        QString title;
        // The size it opens at; an empty size leaves the content's own size.
        QSize defaultSize;
        // Shown on its entry in the Window menu.
        QKeySequence shortcut;
        // False keeps it out of the Window menu (the help window opens only from Help).
        bool listedInWindowMenu = true;
        // Makes the window's content; the registry makes it a top-level window.
        std::function<QWidget*()> makeContent;
    };

    explicit WindowRegistry(QObject* parent = nullptr);
    // Closes every window it opened.
    ~WindowRegistry() override;

    // Registers a window; a second registration of an identifier replaces the first (an
    // open window stays open until it is closed).
    void add(Window window);
    // A window made elsewhere (the main window) that the registry raises by its identifier.
    void adopt(const QString& identifier, QWidget* window, const QKeySequence& shortcut = {});

    bool contains(const QString& identifier) const;
    // In the order of registration.
    const std::vector<Window>& windows() const { return windows_; }

    // Shows the window of that identifier, creating it when it is not open, and brings it
    // to the front. Returns it; null for an identifier nobody registered.
    QWidget* open(const QString& identifier);
    // The open window of that identifier, or null.
    QWidget* find(const QString& identifier) const;

signals:
    void windowsChanged();

private:
    struct Entry {
        QString identifier;
        QPointer<QWidget> window;
        // Made by the registry, so deleted with it; an adopted window belongs elsewhere.
        bool owned = true;
    };

    // Escape and Ctrl+W close the window that shows `content`.
    static void closeWithKeys(QWidget& content);
    const Window* registration(const QString& identifier) const;
    Entry* entry(const QString& identifier);

    std::vector<Window> windows_;
    std::vector<Entry> open_;
};

} // namespace viruro

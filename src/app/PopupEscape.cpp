#include "app/PopupEscape.h"

#include <QApplication>
#include <QKeyEvent>

namespace viruro {

PopupEscape::PopupEscape(QObject* parent) : QObject(parent) {}

bool PopupEscape::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only as the key reaches its window, before it goes on to a widget.
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWindowType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->matches(QKeySequence::Cancel)) {
        pending_ = false;
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // Claimed for the popup before it sees the key: no window shortcut then.
        pending_ = QApplication::activePopupWidget() != nullptr;
        timestamp_ = key->timestamp();
        if (pending_)
            key->accept();
        return false;
    }
    const bool forPopup = pending_ && key->timestamp() == timestamp_;
    pending_ = false;
    // A menu closes on the press itself; a picker's list has closed already, and the press
    // must not reach what lies under it.
    if (forPopup && QApplication::activePopupWidget() == nullptr) {
        key->accept();
        return true;
    }
    return false;
}

} // namespace viruro

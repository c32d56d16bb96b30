#pragma once

#include <QObject>

namespace viruro {

// Escape with a popup open (a picker's list, a menu, a text field's own menu) closes only the
// popup; the next one closes the window as usual. Qt 6.4 lets one Escape do both: a picker's
// list closes itself on the shortcut check that comes before the key press without claiming
// the key, so the window's Escape shortcut fires, or the press goes on to the picker, which
// passes it to its dialog, which closes. Installed once on the application, where every key
// arrives first at the window it was pressed in. Main thread only.
class PopupEscape final : public QObject {
    Q_OBJECT

public:
    explicit PopupEscape(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The shortcut check of an Escape that found a popup open, until the press that follows it.
    bool pending_ = false;
    quint64 timestamp_ = 0;
};

} // namespace viruro

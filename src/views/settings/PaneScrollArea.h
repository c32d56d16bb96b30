#pragma once

#include <QScrollArea>

class QVBoxLayout;
class QWheelEvent;

namespace viruro {

// Holds the settings window's panes, only the one shown visible. It asks for the height that
// pane takes at the width it has, so the window opens with every field at its full height.
// In a window shorter than that the pane gives up what it can spare (a list that scrolls of
// its own, a wrapped text's spare lines) and scrolls beyond, rather than squeezing its fields.
// The wheel over a picker, stepper or slider scrolls the pane unless that control has the
// keyboard's focus: a hand scrolling the pane would not notice a value it changed on the way.
class PaneScrollArea final : public QScrollArea {
    Q_OBJECT

public:
    explicit PaneScrollArea(QWidget* parent = nullptr);

    // Hidden until shown.
    void addPane(QWidget* pane);
    // Shows `pane` from its top and hides the others.
    void showPane(QWidget* pane);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether focus that comes for this reason brings its control into view: from the
    // keyboard or the program, not from the mouse.
    static bool scrollsToFocus(Qt::FocusReason reason);
    // Scrolls the pane with a wheel that reached the window over a control the wheel would
    // change without having the focus; false when the wheel goes its usual way.
    bool scrollInsteadOfChanging(QWheelEvent& wheel);
    // Whether the pane asks for another height than before.
    bool askForHeight();
    void placePane();

    QWidget* content_;
    QVBoxLayout* panes_;
    int askedHeight_ = -1;
};

} // namespace viruro

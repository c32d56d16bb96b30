#pragma once

#include <QToolButton>

namespace viruro {

// A button that opens its menu at once, with the menu's arrow after its text. The styles
// draw that arrow in the button's corner, over the last letters of a short text.
class MenuButton : public QToolButton {
    Q_OBJECT

public:
    explicit MenuButton(QWidget* parent = nullptr);

    // With room for the arrow beside the text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The arrow's square and the gap before it.
    int arrowSize() const;
    int arrowSpace() const;
};

} // namespace viruro

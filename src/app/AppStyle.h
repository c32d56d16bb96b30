#pragma once

#include <QProxyStyle>

namespace viruro {

// Qt's Fusion style, with the box of a check box, the ring of a radio button and the
// dividers of a menu drawn in the text colour in a dark appearance: Fusion draws them a
// shade darker than the window, which a dark window swallows.
class AppStyle final : public QProxyStyle {
public:
    AppStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
};

} // namespace viruro

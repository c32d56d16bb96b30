/*
 * A text-only button drawn as a link: one line in a colour role, dimmed while pressed and
 * underlined while it has focus, its size hint taken from its text and font.
 */
#include "views/common/LinkButton.h"

#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace viruro {

LinkButton::LinkButton(ColorRole color, QWidget* parent) : QAbstractButton(parent), color_(color)
{
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not by a click, so a click does not leave it underlined.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The text's width plus a pixel against rounding, by one line's height.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 1,
        static_cast<int>(std::ceil(metrics.height())));
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = DisplayColors::textColor(color_, palette());
    // While held down, the colour keeps 60% of its opacity.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    painter.setPen(color);
    QFont face = font();
    face.setUnderline(hasFocus());
    painter.setFont(face);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void LinkButton::changeEvent(QEvent* event)
{
    // The size hint follows the font, so a font change asks the layout to measure again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

} // namespace viruro

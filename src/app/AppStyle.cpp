/*
 * Wraps Qt's Fusion style and, only with a dark palette, strokes an extra outline over check box
 * boxes, radio rings and menu separators after Fusion has drawn them. Each override lets Fusion
 * paint first, then returns at once for any other element or a light palette. It saves and
 * restores the painter around its own strokes.
 */
#include "app/AppStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "views/common/DisplayColors.h"

namespace viruro {

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if ((element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
        || !DisplayColors::isDark(option->palette))
        return;
    painter->save();
    QColor outline = option->palette.color(QPalette::WindowText);
    // The outline is the palette's text colour, at 45% opacity when enabled and 20% when disabled.
    outline.setAlphaF((option->state & State_Enabled) ? 0.45f : 0.2f);
    painter->setPen(outline);
    painter->setBrush(Qt::NoBrush);
    if (element == PE_IndicatorCheckBox) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        // With antialiasing off and the rect shrunk by one pixel, a one-pixel pen stays inside the
        // box: for a 13×13 option rect the lines run from 0 to 12.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    } else {
        // Over Fusion's own ring, which has the same centre and radius; a little heavier,
        // as a smoothed circle covers few pixels whole.
        const int width = option->rect.width();
        // An even width is rounded up to odd before halving: width 14 gives 15/2 − 1 = 6.5, and
        // width 13 gives 5.5.
        const double radius = (width + (width + 1) % 2) / 2.0 - 1;
        painter->setPen(QPen(outline, 1.3));
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawEllipse(QPointF(option->rect.center() + QPoint(1, 1)), radius, radius);
    }
    painter->restore();
}

void AppStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || item == nullptr || item->menuItemType != QStyleOptionMenuItem::Separator
        || !DisplayColors::isDark(option->palette))
        return;
    painter->save();
    QColor line = option->palette.color(QPalette::WindowText);
    line.setAlphaF(0.2f);
    const int y = option->rect.center().y();
    painter->setPen(line);
    painter->drawLine(option->rect.left() + 5, y, option->rect.right() - 5, y);
    painter->restore();
}

} // namespace viruro

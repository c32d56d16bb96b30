/*
 * Paints one line of text elided to the contents width and keeps the whole text as tooltip and
 * accessible name. Once a role is set, it recolours its own palette through RoleColor whenever its
 * surroundings change. applying_ keeps it from reacting to the change events its own palette
 * update raises.
 */
#include "views/common/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "platform/OutsideText.h"
#include "views/common/color/RoleColor.h"

namespace viruro {

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text)
{
    // Equal text returns early, so neither geometry nor painting is redone.
    if (text == text_)
        return;
    text_ = text;
    // The accessible name drops bidi control characters; the tooltip keeps the text as given.
    setAccessibleName(OutsideText::withoutBidiControls(text));
    setToolTip(text);
    // sizeHint depends on the text's width, so the layout has to be told.
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    mode_ = mode;
    update();
}

void ElidedLabel::setRole(ColorRole role)
{
    role_ = role;
    applyColor();
}

void ElidedLabel::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    applyColor();
}

QString ElidedLabel::shownText() const
{
    // Elided to the contents rectangle, so margins take no text; worked out again on each call.
    return fontMetrics().elidedText(text_, mode_, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Room for four ellipses is the narrowest the layout may squeeze it.
    return {metrics.horizontalAdvance(QStringLiteral("\u2026")) * 4, metrics.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // WindowText is the palette's, which applyColor has tinted whenever a role is set.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), static_cast<int>(alignment_), shownText());
}

void ElidedLabel::changeEvent(QEvent* event)
{
    if (RoleColor::changesSurroundings(*event) && !applying_)
        applyColor();
    QWidget::changeEvent(event);
}

void ElidedLabel::applyColor()
{
    // Without a role the inherited palette is left alone, so setSelected has no visible effect.
    if (!role_)
        return;
    applying_ = true;
    RoleColor::apply(*this, *role_, selected_);
    applying_ = false;
    update();
}

} // namespace viruro

/*
 * Implements a one-line text widget whose width hint follows its text and whose paint step shrinks
 * the font to fit, down to the minimum scale factor. The text and colour setters compare with the
 * current value first, and setText calls updateGeometry only when the size hint actually changes,
 * so layouts are redone only when needed. The colour is the explicit override when one is set,
 * else the palette role at the stored opacity.
 */
#include "views/common/TextLine.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace viruro {

TextLine::TextLine(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setText(const QString& text)
{
    if (text == text_)
        return;
    // The hint is taken before the text changes, so text of the same width only repaints without
    // asking the layout again.
    const QSize before = sizeHint();
    text_ = text;
    if (sizeHint() != before)
        updateGeometry();
    update();
}

void TextLine::setColor(ColorRole role, double opacity)
{
    // A set explicit colour lets the call through even with the same role and opacity, because
    // choosing a role clears the override.
    if (role == role_ && opacity == opacity_ && !explicitColor_)
        return;
    role_ = role;
    opacity_ = opacity;
    explicitColor_.reset();
    update();
}

void TextLine::setExplicitColor(std::optional<QColor> color)
{
    if (color == explicitColor_)
        return;
    explicitColor_ = color;
    update();
}

QColor TextLine::color() const
{
    return explicitColor_ ? *explicitColor_ : DisplayColors::color(role_, palette(), opacity_);
}

void TextLine::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TextLine::setMinimumScaleFactor(double factor)
{
    // A factor of 0 becomes 0.1 and one of 2 becomes 1.
    minimumScaleFactor_ = std::clamp(factor, 0.1, 1.0);
    updateGeometry();
}

QSize TextLine::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The width is the text's advance rounded up plus one pixel; the height is the font's line
    // height rounded up.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1,
        static_cast<int>(std::ceil(metrics.height())));
}

QSize TextLine::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // Only the width shrinks with the factor: a 200-pixel hint with factor 0.5 gives a minimum
    // width of 100.
    return QSize(static_cast<int>(std::ceil(hint.width() * minimumScaleFactor_)), hint.height());
}

void TextLine::paintEvent(QPaintEvent*)
{
    if (text_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont drawn = font();
    const double advance = QFontMetricsF(drawn).horizontalAdvance(text_);
    if (advance > width() && advance > 0) {
        // The font scales by the share of the text that fits, never below the minimum factor: 300
        // pixels of text in 200 gives about 0.67.
        const double factor = std::max(width() / advance, minimumScaleFactor_);
        // The pixel size is truncated and kept at 1 or more.
        drawn.setPixelSize(std::max(1, static_cast<int>(QFontInfo(font()).pixelSize() * factor)));
    }
    painter.setFont(drawn);
    painter.setPen(color());
    painter.drawText(rect(), static_cast<int>(alignment_) | Qt::TextSingleLine, text_);
}

void TextLine::changeEvent(QEvent* event)
{
    // A new font changes the size hint, so the layout is asked again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace viruro

/*
 * Paints a small filled dot in a colour role and, after a gap measured from the font, one line of
 * status text in the secondary colour. set keeps the text, the colour and the spoken form together
 * and sets the accessible name from the spoken form where there is one, else from the text.
 */
#include "views/common/StatusLabel.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "platform/OutsideText.h"

namespace viruro {

StatusLabel::StatusLabel(QWidget* parent) : QWidget(parent)
{
    // Fixed at its size hint, which follows the text and the font.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StatusLabel::StatusLabel(const QString& text, ColorRole color, std::optional<QString> spokenText, QWidget* parent)
    : StatusLabel(parent)
{
    set(text, color, std::move(spokenText));
}

void StatusLabel::set(const QString& text, ColorRole color, std::optional<QString> spokenText)
{
    // Nothing changes when all three match, so a repeated status costs no repaint.
    if (text == text_ && color == color_ && spokenText == spokenText_)
        return;
    // Only a new text changes the width; a new colour or spoken form only repaints.
    const bool resized = text != text_;
    text_ = text;
    color_ = color;
    spokenText_ = std::move(spokenText);
    // The accessible name passes through OutsideText::withoutBidiControls before the screen reader
    // gets it.
    setAccessibleName(OutsideText::withoutBidiControls(spokenText_.value_or(text_)));
    if (resized)
        updateGeometry();
    update();
}

double StatusLabel::gap() const
{
    // A bullet typed before the word would stand a space and its own side bearing away from
    // it; the dot keeps that room, so the two never read as one ("•Elevated").
    const QFontMetricsF metrics(font());
    // The advance of a bullet and a space less the right edge of the bullet's ink, rounded up and
    // never under 5: an advance of 9.2 and an ink edge at 4.1 give 6.
    const double typed = metrics.horizontalAdvance(QStringLiteral("\u2022 ")) - metrics.boundingRect(QChar(0x2022)).right();
    return std::max(spacing, std::ceil(typed));
}

QSize StatusLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Dot, gap and text side by side plus a pixel against rounding, as tall as the taller of a
    // text line and the dot.
    return QSize(static_cast<int>(std::ceil(dotSize + gap() + metrics.horizontalAdvance(text_))) + 1,
        static_cast<int>(std::ceil(std::max(metrics.height(), dotSize))));
}

void StatusLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(DisplayColors::color(color_, palette()));
    // The dot sits at the left edge, centred on the widget's height.
    painter.drawEllipse(QRectF(0, middle - dotSize / 2, dotSize, dotSize));
    painter.setPen(DisplayColors::color(ColorRole::secondary, palette()));
    const double textLeft = dotSize + gap();
    // The text fills the width left after the dot and the gap.
    painter.drawText(QRectF(textLeft, 0, width() - textLeft, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

void StatusLabel::changeEvent(QEvent* event)
{
    // The size hint follows the font, so a font change asks the layout to measure again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace viruro

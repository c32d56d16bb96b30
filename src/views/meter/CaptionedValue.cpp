/*
 * Draws a caption and a value side by side on one baseline, as a widget of fixed size measured
 * from font metrics. sizeHint adds the caption's width in the tracked caption font, the spacing
 * and the value's width. paintEvent places the value with the same sum, so it starts where the
 * hint reserved room. Each setter stores its input, asks for a repaint, and asks for a new layout
 * when the width can change.
 */
#include "views/meter/CaptionedValue.h"

#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace viruro {

CaptionedValue::CaptionedValue(const QString& caption, double spacing, QWidget* parent)
    : QWidget(parent), caption_(caption), spacing_(spacing)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CaptionedValue::setCaption(const QString& caption)
{
    // An unchanged caption costs no relayout or repaint.
    if (caption == caption_)
        return;
    caption_ = caption;
    updateGeometry();
    update();
}

void CaptionedValue::setValue(const QString& value, ColorRole color)
{
    if (value == value_ && color == valueColor_)
        return;
    // The size is measured only when the text changes. A change of colour alone leaves `before`
    // invalid, so it only repaints.
    const QSize before = value != value_ ? sizeHint() : QSize();
    value_ = value;
    valueColor_ = color;
    // A new size lays out the whole window again; a value of the same width (digits have
    // one width) only needs drawing.
    if (before.isValid() && sizeHint() != before)
        updateGeometry();
    update();
}

void CaptionedValue::setSpacing(double spacing)
{
    spacing_ = spacing;
    updateGeometry();
    update();
}

void CaptionedValue::setCaptionTracking(double tracking)
{
    captionTracking_ = tracking;
    updateGeometry();
    update();
}

QFont CaptionedValue::captionFont() const
{
    QFont result = font();
    result.setLetterSpacing(QFont::AbsoluteSpacing, captionTracking_);
    return result;
}

QSize CaptionedValue::sizeHint() const
{
    // The caption is measured in its tracked font so that extra letter spacing widens the hint.
    const double captionWidth = QFontMetricsF(captionFont()).horizontalAdvance(caption_);
    const QFontMetricsF metrics(font());
    // Sums are rounded up and given one spare pixel. For example, 40.2 + 6 + 20.1 = 66.3 becomes
    // 67 + 1 = 68. The height comes from the widget font alone, since the caption font differs
    // only in letter spacing.
    return QSize(static_cast<int>(std::ceil(captionWidth + spacing_ + metrics.horizontalAdvance(value_))) + 1,
        static_cast<int>(std::ceil(metrics.height())));
}

void CaptionedValue::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont captionFace = captionFont();
    // One ascent gives the baseline for both texts, so caption and value line up.
    const double baseline = QFontMetricsF(font()).ascent();
    painter.setFont(captionFace);
    painter.setPen(DisplayColors::color(ColorRole::secondary, palette()));
    painter.drawText(QPointF(0, baseline), caption_);
    // The same caption width plus spacing that sizeHint reserves.
    const double valueLeft = QFontMetricsF(captionFace).horizontalAdvance(caption_) + spacing_;
    painter.setFont(font());
    // Small text: an orange or red level takes the shade of its hue that reads on the window.
    painter.setPen(DisplayColors::textColor(valueColor_, palette()));
    painter.drawText(QPointF(valueLeft, baseline), value_);
}

void CaptionedValue::changeEvent(QEvent* event)
{
    // A new font changes every measurement, so the layout must ask for the size hint again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace viruro

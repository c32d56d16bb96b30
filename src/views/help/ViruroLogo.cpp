/*
 * Paints the header picture afresh from the widget's current rectangle on every paint event. It
 * clips to a rounded rectangle, fills a diagonal gradient, draws a row of bars along the bottom
 * and puts the name in the top left. It holds no state, so it follows whatever size its parent
 * gives it.
 */
#include "views/help/ViruroLogo.h"

#include <cmath>
#include <numbers>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "views/common/Typography.h"

namespace viruro {

ViruroLogo::ViruroLogo(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Viruro Live"));
}

void ViruroLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Everything painted after this is clipped, so the gradient and the bars get the rounded
    // corners too.
    painter.setClipPath(clip);
    const QRectF rect(this->rect());

    QLinearGradient field(rect.topLeft(), rect.bottomRight());
    field.setColorAt(0, QColor(0x14, 0x1E, 0x3C));
    field.setColorAt(1, QColor(0x1F, 0x5F, 0x73));
    painter.fillRect(rect, field);

    // A spectrum-like row of bars along the bottom, loudest in the middle, in the meter's
    // green-to-orange ramp.
    constexpr int bars = 28;
    const double gap = rect.width() / bars;
    const double barWidth = gap * 0.62;
    for (int i = 0; i < bars; ++i) {
        const double position = (i + 0.5) / bars;
        // A half sine over the row: near 0 at the outer bars and 1 in the middle, so the middle
        // bars are tallest.
        const double envelope = std::sin(position * std::numbers::pi);
        // The ripple varies heights between 0.5 and 1.0 of the envelope, so neighbouring bars
        // differ.
        const double ripple = 0.75 + 0.25 * std::sin(position * 23.0);
        // The added 5% of the height keeps even the outermost bars visible.
        const double height = rect.height() * 0.55 * envelope * ripple + rect.height() * 0.05;
        const QRectF bar(rect.left() + i * gap + (gap - barWidth) / 2, rect.bottom() - height, barWidth, height);
        // Hue falls from 0.42 as a bar grows, so short bars are green and the tallest near orange.
        QColor color = QColor::fromHsvF(static_cast<float>(0.42 - 0.34 * envelope * ripple), 0.75f, 0.95f);
        color.setAlphaF(0.85f);
        painter.fillRect(bar, color);
    }

    QFont name = Typography::font(rect.height() * 0.2, QFont::Bold);
    painter.setFont(name);
    painter.setPen(Qt::white);
    // The text is inset by 15% and 12% of the height, so the name scales with the picture.
    const QRectF text = rect.adjusted(rect.height() * 0.15, rect.height() * 0.12, 0, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Viruro Live"));
}

} // namespace viruro

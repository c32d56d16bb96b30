/*
 * Draws the views' warning, drive and list pictograms with QPainter, either into a box the caller
 * gives or into a new transparent pixmap. Each pixmap function passes the shared symbol helper an
 * aspect ratio and a drawing lambda. The helper sizes the pixmap in device pixels, clears it and
 * hands the lambda a box in logical pixels. The shapes are laid out in twelfths of the box height,
 * so they scale with the requested size.
 */
#include "views/common/Symbols.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace viruro::Symbols {

namespace {

// A transparent pixmap `size` tall and `aspect` × `size` wide, handed to `draw` with its
// box in logical pixels.
template <typename Draw>
QPixmap symbol(double size, double aspect, double ratio, Draw&& draw)
{
    // A non-finite size falls back to 12 and is held within 1…512 logical pixels. A non-finite
    // ratio falls back to 1 and is held within 1…4, so a ratio below 1 still draws at one device
    // pixel per logical pixel.
    const double height = std::clamp(std::isfinite(size) ? size : 12.0, 1.0, 512.0);
    const double scale = std::clamp(std::isfinite(ratio) ? ratio : 1.0, 1.0, 4.0);
    // Device pixels round up: size 12, aspect 1.1 and ratio 2 give ceil(26.4) = 27 by 24.
    QPixmap pixmap(static_cast<int>(std::ceil(height * aspect * scale)), static_cast<int>(std::ceil(height * scale)));
    // With the device pixel ratio set, painter coordinates stay logical, which is why the box
    // given to draw is height × aspect by height.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(0, 0, height * aspect, height));
    return pixmap;
}

} // namespace

void drawWarningSign(QPainter& painter, const QRectF& box, const QColor& color)
{
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    // One unit is a twelfth of the box height; the bar and the dot of the mark are placed in these
    // units.
    const double unit = box.height() / 12;
    QPainterPath mark;
    mark.addRoundedRect(QRectF(box.center().x() - unit * 0.75, box.top() + unit * 4, unit * 1.5, unit * 4.5), unit * 0.7,
        unit * 0.7);
    mark.addEllipse(QPointF(box.center().x(), box.bottom() - unit * 1.7), unit * 0.85, unit * 0.85);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Subtracting the mark leaves holes through which whatever is behind shows, instead of
    // painting the mark in a second colour.
    painter.drawPath(triangle.subtracted(mark));
}

QPixmap warningSign(double size, const QColor& color, double ratio)
{
    return symbol(size, 1.1, ratio, [&](QPainter& painter, const QRectF& box) { drawWarningSign(painter, box, color); });
}

QPixmap drive(double size, const QColor& color, double ratio)
{
    return symbol(size, 1.3, ratio, [&](QPainter& painter, const QRectF& box) {
        // A flat box with a slot and a light, the way a drive is drawn at small sizes.
        const double unit = box.height() / 12;
        const QRectF body(box.left() + unit, box.top() + unit * 3, box.width() - unit * 2, unit * 6);
        painter.setPen(QPen(color, unit * 1.2));
        painter.setBrush(Qt::NoBrush);
        // The outline is a pen 1.2 units wide centred on body's edge, so part of it falls into the
        // one-unit margin around body.
        painter.drawRoundedRect(body, unit * 1.5, unit * 1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(body.right() - unit * 2, body.center().y()), unit * 0.8, unit * 0.8);
        painter.drawRoundedRect(
            QRectF(body.left() + unit * 1.8, body.center().y() - unit * 0.5, body.width() * 0.45, unit), unit * 0.5, unit * 0.5);
    });
}

QPixmap list(double size, const QColor& color, double ratio)
{
    return symbol(size, 1.2, ratio, [&](QPainter& painter, const QRectF& box) {
        // Three bullets, each with its line.
        const double unit = box.height() / 12;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (int item = 0; item < 3; ++item) {
            // Rows start at 2.5 units and are 3.5 apart: centres at 2.5, 6 and 9.5 twelfths of the
            // height.
            const double y = box.top() + unit * (2.5 + item * 3.5);
            painter.drawEllipse(QPointF(box.left() + unit * 1.5, y), unit * 1.1, unit * 1.1);
            painter.drawRoundedRect(QRectF(box.left() + unit * 4, y - unit * 0.6, box.width() - unit * 5, unit * 1.2),
                unit * 0.6, unit * 0.6);
        }
    });
}

} // namespace viruro::Symbols

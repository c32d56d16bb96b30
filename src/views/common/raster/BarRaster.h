#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>

class QPainter;

namespace viruro {

// A layer of anti-aliased, axis-aligned bars with rounded corners, composited straight
// into an image. Hundreds of thin bars then cost one blit: the raster paint engine hands
// every tall anti-aliased shape to worker threads, which costs far more than the bar.
// A bar's inside is filled solid; only its edges and corners are worked out per pixel.
class BarRaster {
public:
    // Clears the layer to transparent at `size` pixels of `ratio` device pixels per point.
    void reset(QSize size, double ratio);
    // Composites `color` over the layer wherever `rect` (in pixels) covers it, its corners
    // rounded by `radius`; what lies outside the layer is dropped.
    void fill(const QRectF& rect, double radius, const QColor& color);
    // Draws the layer with its top left at `topLeft`: only the part the bars cover.
    void draw(QPainter& painter, QPointF topLeft) const;

    const QImage& image() const { return image_; }

private:
    QImage image_;
    QRect used_; // the pixels filled since the last reset
};

} // namespace viruro

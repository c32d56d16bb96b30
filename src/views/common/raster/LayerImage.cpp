/*
 * Draws a layer once into a premultiplied image, then finds the runs of consecutive rows that hold
 * any pixel and keeps each run as one rectangle in device pixels. Paint copies only those
 * rectangles, dividing by the ratio to place them in points. Each redraw clears the rectangles
 * first.
 */
#include "views/common/raster/LayerImage.h"

#include <QPainter>

namespace viruro {

void LayerImage::redraw(QSize size, double ratio, const std::function<void(QPainter&)>& draw)
{
    size_ = size;
    ratio_ = ratio;
    parts_.clear();
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (pixels.isEmpty()) {
        image_ = QImage();
        return;
    }
    // The image is reused while its pixel size stays the same, so the fill below must clear what
    // the last draw left.
    if (image_.size() != pixels)
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio);
    image_.fill(Qt::transparent);
    {
        // The painter is scoped so that it ends before the pixels are read.
        QPainter painter(&image_);
        draw(painter);
    }

    // Runs of rows that hold something, each as wide as what its rows hold.
    std::optional<QRect> part;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < pixels.width(); ++x)
            if (line[x] != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        // A blank row closes the current run. Example: rows 3 to 5 holding x 10–20, 12–30 and
        // 10–15 give the single part (10, 3, 21×3).
        if (first < 0) {
            if (part)
                parts_.push_back(*part);
            part.reset();
            continue;
        }
        const QRect row(first, y, last - first + 1, 1);
        part = part ? part->united(row) : row;
    }
    if (part)
        parts_.push_back(*part);
}

void LayerImage::paint(QPainter& painter) const
{
    for (const QRect& part : parts_)
        painter.drawImage(QRectF(QPointF(part.topLeft()) / ratio_, QSizeF(part.size()) / ratio_), image_, part);
}

} // namespace viruro

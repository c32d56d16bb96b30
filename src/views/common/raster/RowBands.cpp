/*
 * Runs a draw callback once for each horizontal band of an area, with each band clipped in, so
 * that one tall fill becomes several short ones.
 */
#include "views/common/raster/RowBands.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace viruro::RowBands {

void paint(QPainter& painter, const QRectF& area, const std::function<void()>& draw)
{
    constexpr double deviceRows = 40;
    const double scale = std::abs(painter.deviceTransform().m22());
    // m22 is the vertical scale to device pixels. At scale 2 a band is 20 points, and a zero scale
    // keeps 40.
    const double band = scale > 0 ? deviceRows / scale : deviceRows;
    for (double top = area.top(); top < area.bottom(); top += band) {
        painter.save();
        painter.setClipRect(QRectF(area.left(), top, area.width(), std::min(band, area.bottom() - top)),
            Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

} // namespace viruro::RowBands

#pragma once

#include <span>

#include <QPainterPath>
#include <QPointF>

namespace viruro {

namespace MonotoneCurve {

// A smooth curve through points whose x increases, that never overshoots between two
// neighbours (cubic Hermite with Fritsch–Carlson tangents). One point gives a bare move,
// two a straight line.
QPainterPath path(std::span<const QPointF> points);

// The same curve closed down to the horizontal line at `baseline`, for filled areas.
QPainterPath area(std::span<const QPointF> points, double baseline);

} // namespace MonotoneCurve
} // namespace viruro

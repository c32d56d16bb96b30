/*
 * Builds painter paths through points whose x increases. path() moves to the first point and
 * area() starts on the baseline under it; both then pass the points to appendCurve, which appends
 * one cubic segment per neighbouring pair. area() then drops to the baseline under the last point
 * and closes the shape. appendCurve needs at least two points, and both callers check that before
 * calling it.
 */
#include "views/meter/MonotoneCurve.h"

#include <cmath>
#include <vector>

namespace viruro::MonotoneCurve {

namespace {

void appendCurve(QPainterPath& path, std::span<const QPointF> points)
{
    const std::size_t n = points.size();
    // Two points get a straight line, because the tangent steps below index secants[n - 2] and
    // need a third point.
    if (n == 2) {
        path.lineTo(points[1]);
        return;
    }
    // Secant slopes, then tangents limited so every segment stays between its end values.
    std::vector<double> secants(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double dx = points[k + 1].x() - points[k].x();
        // A step that does not move right gets slope 0, and the segment after it is then drawn
        // flat.
        secants[k] = dx > 0 ? (points[k + 1].y() - points[k].y()) / dx : 0;
    }
    std::vector<double> tangents(n);
    tangents[0] = secants[0];
    tangents[n - 1] = secants[n - 2];
    // An interior tangent is the mean of the two secants when they share a sign, else 0. For
    // example, secants 2 and 4 give 3, while secants 2 and −1 give 0, so each peak or valley is
    // flat at its point.
    for (std::size_t k = 1; k + 1 < n; ++k)
        tangents[k] = secants[k - 1] * secants[k] > 0 ? (secants[k - 1] + secants[k]) / 2 : 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // A level segment forces both of its end tangents to 0, so the curve cannot bulge above or
        // below it.
        if (secants[k] == 0) {
            tangents[k] = 0;
            tangents[k + 1] = 0;
            continue;
        }
        const double a = tangents[k] / secants[k];
        const double b = tangents[k + 1] / secants[k];
        const double length = a * a + b * b;
        // When the tangent ratios lie outside the circle of radius 3, they are scaled back onto
        // it. For example, a = b = 3 gives length 18 and t ≈ 0.707, so both ratios become ≈ 2.12.
        // Tangent k + 1 may change again in the next pass, so the passes must run in order.
        if (length > 9) {
            const double t = 3 / std::sqrt(length);
            tangents[k] = t * a * secants[k];
            tangents[k + 1] = t * b * secants[k];
        }
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const QPointF& p0 = points[k];
        const QPointF& p1 = points[k + 1];
        // This turns the Hermite form into Bézier form: each control point sits a third of the x
        // step along its end's tangent.
        const double third = (p1.x() - p0.x()) / 3;
        path.cubicTo(QPointF(p0.x() + third, p0.y() + tangents[k] * third),
            QPointF(p1.x() - third, p1.y() - tangents[k + 1] * third), p1);
    }
}

} // namespace

QPainterPath path(std::span<const QPointF> points)
{
    QPainterPath result;
    if (points.empty())
        return result;
    result.moveTo(points.front());
    if (points.size() > 1)
        appendCurve(result, points);
    return result;
}

QPainterPath area(std::span<const QPointF> points, double baseline)
{
    QPainterPath result;
    if (points.empty())
        return result;
    result.moveTo(points.front().x(), baseline);
    result.lineTo(points.front());
    if (points.size() > 1)
        appendCurve(result, points);
    result.lineTo(points.back().x(), baseline);
    result.closeSubpath();
    return result;
}

} // namespace viruro::MonotoneCurve

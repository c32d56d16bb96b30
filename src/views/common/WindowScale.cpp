/*
 * Computes the display scale from the window size, rounds lengths to whole pixels at a scale, and
 * accepts a new scale only when it is usable.
 */
#include "views/common/WindowScale.h"

#include <algorithm>
#include <cmath>

namespace viruro::WindowScale {

double forSize(const QSizeF& size)
{
    // The tighter of the two directions wins: 1120 by 1080 gives min(2, 1.5) = 1.5.
    const double scale = std::min(size.width() / 560.0, size.height() / 720.0);
    // A non-finite value, or one at or below 0.8, becomes 0.8.
    if (!std::isfinite(scale) || scale <= minimum)
        return minimum;
    return std::min(scale, maximum);
}

int scaled(double size, double scale)
{
    const double pixels = size * scale;
    // Clamped to ±1e6 before rounding so the conversion to int stays in range; a non-finite
    // product gives 0.
    return std::isfinite(pixels) ? static_cast<int>(std::lround(std::clamp(pixels, -1e6, 1e6))) : 0;
}

bool adopt(double& current, double next)
{
    if (next == current || !std::isfinite(next) || next <= 0)
        return false;
    current = next;
    return true;
}

} // namespace viruro::WindowScale

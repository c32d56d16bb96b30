/*
 * Maps the named text styles to pixel sizes and builds fonts from the application's font at a
 * given pixel size and weight.
 */
#include "views/common/Typography.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>

namespace viruro::Typography {

QFont font(double size, QFont::Weight weight)
{
    QFont result = QGuiApplication::font();
    // Sizes are layout units, so they are pixel sizes, not typographic points.
    const double pixels = std::isfinite(size) ? std::clamp(size, 1.0, 2000.0) : 13.0;
    // Rounded to whole pixels, half away from zero: 12.5 becomes 13.
    result.setPixelSize(static_cast<int>(std::lround(pixels)));
    result.setWeight(weight);
    return result;
}

QFont font(TextStyle style, QFont::Weight weight)
{
    return font(size(style), weight);
}

double size(TextStyle style)
{
    switch (style) {
    case TextStyle::title2:
        return 17;
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::caption:
        return 11;
    case TextStyle::caption2:
        return 10;
    case TextStyle::title3:
        return 15;
    }
    // Reached only for a value outside the enumerators; it falls back to the body size.
    return 13;
}

} // namespace viruro::Typography

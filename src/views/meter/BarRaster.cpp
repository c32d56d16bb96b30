#include "views/meter/BarRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace viruro {

namespace {

double overlap(double low, double high, double pixel)
{
    return std::max(0.0, std::min(high, pixel + 1) - std::max(low, pixel));
}

// The share of a pixel inside a rounded rectangle, by 4 × 4 samples.
double sampledCoverage(const QRectF& rect, double radius, int px, int py)
{
    int inside = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double x = px + (i + 0.5) / 4;
            const double y = py + (j + 0.5) / 4;
            if (x < rect.left() || x >= rect.right() || y < rect.top() || y >= rect.bottom())
                continue;
            const double cx = std::clamp(x, rect.left() + radius, rect.right() - radius);
            const double cy = std::clamp(y, rect.top() + radius, rect.bottom() - radius);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                ++inside;
        }
    return inside / 16.0;
}

} // namespace

void BarRaster::reset(QSize size, double ratio)
{
    if (image_.size() != size)
        image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio);
    image_.fill(Qt::transparent);
}

void BarRaster::fill(const QRectF& rect, double radius, const QColor& color)
{
    if (image_.isNull() || !(rect.width() > 0 && rect.height() > 0))
        return;
    const int left = std::max(0, static_cast<int>(std::floor(rect.left())));
    const int right = std::min(image_.width(), static_cast<int>(std::ceil(rect.right())));
    const int top = std::max(0, static_cast<int>(std::floor(rect.top())));
    const int bottom = std::min(image_.height(), static_cast<int>(std::ceil(rect.bottom())));
    if (left >= right || top >= bottom)
        return;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const double alpha = color.alphaF();
    const double red = color.redF() * alpha;
    const double green = color.greenF() * alpha;
    const double blue = color.blueF() * alpha;

    for (int py = top; py < bottom; ++py) {
        auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(py));
        const double rowCover = overlap(rect.top(), rect.bottom(), py);
        const bool cornerRow = r > 0 && (py < rect.top() + r || py + 1 > rect.bottom() - r);
        for (int px = left; px < right; ++px) {
            const bool corner = cornerRow && (px < rect.left() + r || px + 1 > rect.right() - r);
            const double cover
                = corner ? sampledCoverage(rect, r, px, py) : rowCover * overlap(rect.left(), rect.right(), px);
            if (cover <= 0)
                continue;
            const std::uint32_t below = line[px];
            const double keep = 1 - alpha * cover;
            auto channel = [&](double source, int shift) {
                const double value = source * cover * 255 + ((below >> shift) & 0xFF) * keep;
                return static_cast<std::uint32_t>(std::clamp(value + 0.5, 0.0, 255.0)) << shift;
            };
            line[px] = channel(alpha, 24) | channel(red, 16) | channel(green, 8) | channel(blue, 0);
        }
    }
}

} // namespace viruro

/*
 * Rasterises antialiased, optionally rounded bars directly into a premultiplied ARGB image, then
 * draws only the part they touched. reset prepares the image for a frame and must come before
 * fill. Each fill blends one bar in and grows used_, the bounding box of touched pixels. draw
 * copies just that box, and the next reset clears only that box. Coverage is exact for straight
 * edges and sampled 4 × 4 in corner pixels, and Coats caches the blended colour for each coverage
 * a bar repeats.
 */
#include "views/meter/BarRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <QPainter>

namespace viruro {

namespace {

// Length of [low, high] that falls inside the unit span [pixel, pixel + 1). Example: low 2.3, high
// 5 and pixel 2 give 0.7, and a pixel wholly outside gives 0.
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
            // Clamping the sample into the rectangle inset by the radius finds the nearest corner
            // centre. Away from the corners the clamp returns the sample itself, so the distance
            // is 0 and the sample counts as inside.
            const double cx = std::clamp(x, rect.left() + radius, rect.right() - radius);
            const double cy = std::clamp(y, rect.top() + radius, rect.bottom() - radius);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                ++inside;
        }
    return inside / 16.0;
}

// A colour laid over pixels at one coverage: premultiplied source over what is below.
class Coat {
public:
    Coat() = default;
    // cover scales the premultiplied colour by the pixel's coverage, so a half-covered pixel gets
    // half the colour and half the alpha.
    Coat(const double (&premultiplied)[4], double cover)
    {
        for (int c = 0; c < 4; ++c)
            source_[c] = premultiplied[c] * cover * 255;
        // keep_ is the share of the pixel below that survives: one minus the effective alpha, as
        // in source-over on premultiplied values.
        keep_ = 1 - premultiplied[0] * cover;
        // The result over a fully transparent pixel is worked out once, since most pixels of a
        // freshly cleared image are 0.
        overClear_ = blend(0);
    }

    std::uint32_t over(std::uint32_t below) const { return below == 0 ? overClear_ : blend(below); }

private:
    std::uint32_t blend(std::uint32_t below) const
    {
        std::uint32_t result = 0;
        for (int c = 0; c < 4; ++c) {
            const int shift = 24 - 8 * c; // alpha, red, green, blue
            const double value = source_[c] + ((below >> shift) & 0xFF) * keep_;
            // Adding 0.5 before truncation rounds to nearest, and the clamp keeps rounding error
            // inside one byte.
            result |= static_cast<std::uint32_t>(std::clamp(value + 0.5, 0.0, 255.0)) << shift;
        }
        return result;
    }

    double source_[4]{};
    double keep_ = 1;
    std::uint32_t overClear_ = 0;
};

// The coats of the few coverages a bar's rows share (its edge columns, its partly covered
// top and bottom rows), each worked out once per bar.
class Coats {
public:
    explicit Coats(const double (&premultiplied)[4]) : premultiplied_(premultiplied) {}

    const Coat& operator()(double cover)
    {
        // Exact comparison matches only identical coverages, which the solid span and edge columns
        // of successive rows produce.
        for (std::size_t i = 0; i < used_; ++i)
            if (covers_[i] == cover)
                return coats_[i];
        // Up to 8 coverages are kept; after that, slots are overwritten in turn, and an evicted
        // coverage that returns is simply computed again.
        const std::size_t slot = used_ < covers_.size() ? used_++ : (next_++ % covers_.size());
        covers_[slot] = cover;
        coats_[slot] = Coat(premultiplied_, cover);
        return coats_[slot];
    }

private:
    // This is a reference to the caller's array, so a Coats must not outlive that colour; fill
    // keeps both on its stack.
    const double (&premultiplied_)[4];
    std::array<double, 8> covers_{};
    std::array<Coat, 8> coats_{};
    std::size_t used_ = 0;
    std::size_t next_ = 0;
};

} // namespace

void BarRaster::reset(QSize size, double ratio)
{
    // A new size gets a new transparent buffer, while the same size reuses the old one.
    if (image_.size() != size) {
        image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
    } else {
        // Only what the last bars covered holds anything.
        for (int y = used_.top(); y <= used_.bottom(); ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(image_.scanLine(y)) + used_.left(), used_.width(), 0u);
    }
    // The ratio is set on every reset so that draw can convert device pixels back to logical
    // coordinates.
    image_.setDevicePixelRatio(ratio);
    // Emptied so the next frame's bounding box starts afresh.
    used_ = QRect();
}

void BarRaster::draw(QPainter& painter, QPointF topLeft) const
{
    if (used_.isEmpty())
        return;
    const double ratio = image_.devicePixelRatio();
    // Example: at ratio 2, a used_ box at (10, 40) of size 6 × 20 draws at topLeft + (5, 20) with
    // a logical size of 3 × 10.
    painter.drawImage(QRectF(topLeft + QPointF(used_.topLeft()) / ratio, QSizeF(used_.size()) / ratio), image_, used_);
}

void BarRaster::fill(const QRectF& rect, double radius, const QColor& color)
{
    // A null image means reset has not run. The negated test also rejects NaN sizes as well as
    // zero and negative ones.
    if (image_.isNull() || !(rect.width() > 0 && rect.height() > 0))
        return;
    // rect is in the image's device pixels; its bounds are rounded outward to whole pixels and
    // clipped to the image.
    const int left = std::max(0, static_cast<int>(std::floor(rect.left())));
    const int right = std::min(image_.width(), static_cast<int>(std::ceil(rect.right())));
    const int top = std::max(0, static_cast<int>(std::floor(rect.top())));
    const int bottom = std::min(image_.height(), static_cast<int>(std::ceil(rect.bottom())));
    if (left >= right || top >= bottom)
        return;
    // Growing used_ here lets draw show this bar and lets the next reset clear it.
    used_ |= QRect(left, top, right - left, bottom - top);
    // Example: a 6 × 40 bar with radius 5 uses 3; a negative radius becomes 0.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const double alpha = color.alphaF();
    // The order alpha, red, green, blue matches the channel shifts in Coat::blend.
    const double premultiplied[4]{alpha, color.redF() * alpha, color.greenF() * alpha, color.blueF() * alpha};

    Coats coats(premultiplied);
    // Between its partly covered edge columns (and, in the rows of its rounded corners,
    // between the corners) a bar covers each pixel of a row alike.
    const int wholeLeft = std::max(left, static_cast<int>(std::ceil(rect.left())));
    // wholeLeft to wholeRight are the columns fully inside horizontally; cornerLeft and
    // cornerRight also exclude columns reaching into the corner arcs.
    const int wholeRight = std::min(right, static_cast<int>(std::floor(rect.right())));
    const int cornerLeft = std::max(wholeLeft, static_cast<int>(std::ceil(rect.left() + r)));
    const int cornerRight = std::min(wholeRight, static_cast<int>(std::floor(rect.right() - r)));
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    for (int py = top; py < bottom; ++py) {
        auto* line = reinterpret_cast<std::uint32_t*>(bits + py * stride);
        const double rowCover = overlap(rect.top(), rect.bottom(), py);
        // A row counts as a corner row when any part of it lies within r of the top or bottom
        // edge.
        const bool cornerRow = r > 0 && (py < rect.top() + r || py + 1 > rect.bottom() - r);
        auto edge = [&](int px) {
            const bool corner = cornerRow && (px < rect.left() + r || px + 1 > rect.right() - r);
            const double cover
                = corner ? sampledCoverage(rect, r, px, py) : rowCover * overlap(rect.left(), rect.right(), px);
            if (cover > 0)
                line[px] = coats(cover).over(line[px]);
        };
        const int solidLeft = cornerRow ? cornerLeft : wholeLeft;
        const int solidRight = cornerRow ? cornerRight : wholeRight;
        // Bars too narrow for a whole column, or whose corners meet, take the per-pixel path
        // across the whole row.
        if (solidLeft >= solidRight) {
            for (int px = left; px < right; ++px)
                edge(px);
            continue;
        }
        for (int px = left; px < solidLeft; ++px)
            edge(px);
        // Every pixel of the solid span shares rowCover, so its coat is looked up once per row.
        if (rowCover > 0) {
            const Coat& coat = coats(rowCover);
            for (int px = solidLeft; px < solidRight; ++px)
                line[px] = coat.over(line[px]);
        }
        for (int px = solidRight; px < right; ++px)
            edge(px);
    }
}

} // namespace viruro

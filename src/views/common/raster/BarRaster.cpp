#include "views/common/raster/BarRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <QPainter>

namespace viruro {

namespace {

// A pixel index within [low, high], clamped before it becomes an integer.
int pixel(double value, int low, int high)
{
    return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

double overlap(double low, double high, double pixel)
{
    return std::max(0.0, std::min(high, pixel + 1) - std::max(low, pixel));
}

// The share of a pixel inside a rounded rectangle, by 4 × 4 samples.
double sampledCoverage(const QRectF& rect, double radius, int px, int py)
{
    // A sample's distance from the rectangle shrunk by the radius, squared, per axis.
    auto offsets = [radius](double low, double high, int pixel, double (&squares)[4]) {
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            const double at = pixel + (i + 0.5) / 4;
            if (at < low || at >= high)
                continue;
            const double nearest = std::clamp(at, low + radius, high - radius);
            squares[count++] = (at - nearest) * (at - nearest);
        }
        return count;
    };
    double dx[4];
    double dy[4];
    const int columns = offsets(rect.left(), rect.right(), px, dx);
    const int rows = offsets(rect.top(), rect.bottom(), py, dy);
    int inside = 0;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            inside += dx[i] + dy[j] <= radius * radius;
    return inside / 16.0;
}

// A colour laid over pixels at one coverage: premultiplied source over what is below.
class Coat {
public:
    Coat() = default;
    Coat(const double (&premultiplied)[4], double cover)
    {
        for (int c = 0; c < 4; ++c)
            source_[c] = premultiplied[c] * cover * 255;
        keep_ = 1 - premultiplied[0] * cover;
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
        for (std::size_t i = 0; i < used_; ++i)
            if (covers_[i] == cover)
                return coats_[i];
        const std::size_t slot = used_ < covers_.size() ? used_++ : (next_++ % covers_.size());
        covers_[slot] = cover;
        coats_[slot] = Coat(premultiplied_, cover);
        return coats_[slot];
    }

private:
    const double (&premultiplied_)[4];
    std::array<double, 8> covers_{};
    std::array<Coat, 8> coats_{};
    std::size_t used_ = 0;
    std::size_t next_ = 0;
};

} // namespace

void BarRaster::reset(QSize size, double ratio)
{
    if (image_.size() != size) {
        image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
    } else {
        // Only what the last bars covered holds anything.
        for (int y = used_.top(); y <= used_.bottom(); ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(image_.scanLine(y)) + used_.left(), used_.width(), 0u);
    }
    image_.setDevicePixelRatio(ratio);
    used_ = QRect();
}

void BarRaster::draw(QPainter& painter, QPointF topLeft) const
{
    if (used_.isEmpty())
        return;
    const double ratio = image_.devicePixelRatio();
    painter.drawImage(QRectF(topLeft + QPointF(used_.topLeft()) / ratio, QSizeF(used_.size()) / ratio), image_, used_);
}

void BarRaster::fill(const QRectF& rect, double radius, const QColor& color)
{
    if (image_.isNull() || !(rect.width() > 0 && rect.height() > 0) || !std::isfinite(rect.left())
        || !std::isfinite(rect.top()) || !std::isfinite(rect.right()) || !std::isfinite(rect.bottom()))
        return;
    const int left = pixel(std::floor(rect.left()), 0, image_.width());
    const int right = pixel(std::ceil(rect.right()), 0, image_.width());
    const int top = pixel(std::floor(rect.top()), 0, image_.height());
    const int bottom = pixel(std::ceil(rect.bottom()), 0, image_.height());
    if (left >= right || top >= bottom)
        return;
    used_ |= QRect(left, top, right - left, bottom - top);
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const double alpha = color.alphaF();
    const double premultiplied[4]{alpha, color.redF() * alpha, color.greenF() * alpha, color.blueF() * alpha};

    Coats coats(premultiplied);
    // Between its partly covered edge columns (and, in the rows of its rounded corners,
    // between the corners) a bar covers each pixel of a row alike.
    const int wholeLeft = pixel(std::ceil(rect.left()), left, right);
    const int wholeRight = pixel(std::floor(rect.right()), left, right);
    const int cornerLeft = pixel(std::ceil(rect.left() + r), wholeLeft, right);
    const int cornerRight = pixel(std::floor(rect.right() - r), left, wholeRight);
    // A row the bar covers from top to bottom, away from its corners, is alike in every
    // such row: its coats, the partly covered edge columns' included, are worked out once.
    const int firstWholeRow = pixel(std::ceil(rect.top() + r), top, bottom);
    const int endWholeRow = pixel(std::floor(rect.bottom() - r), top, bottom);
    const Coat whole(premultiplied, 1.0);
    const bool leftPart = left < wholeLeft; // at most one column: floor and ceil of one edge
    const bool rightPart = wholeRight < right;
    const Coat leftCoat = leftPart ? Coat(premultiplied, overlap(rect.left(), rect.right(), left)) : Coat();
    const Coat rightCoat = rightPart ? Coat(premultiplied, overlap(rect.left(), rect.right(), wholeRight)) : Coat();
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    for (int py = top; py < bottom; ++py) {
        auto* line = reinterpret_cast<std::uint32_t*>(bits + py * stride);
        if (wholeLeft < wholeRight && py >= firstWholeRow && py < endWholeRow) {
            if (leftPart)
                line[left] = leftCoat.over(line[left]);
            for (int px = wholeLeft; px < wholeRight; ++px)
                line[px] = whole.over(line[px]);
            if (rightPart)
                line[wholeRight] = rightCoat.over(line[wholeRight]);
            continue;
        }
        const double rowCover = overlap(rect.top(), rect.bottom(), py);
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
        if (solidLeft >= solidRight) {
            for (int px = left; px < right; ++px)
                edge(px);
            continue;
        }
        for (int px = left; px < solidLeft; ++px)
            edge(px);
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

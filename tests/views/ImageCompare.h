#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include <QImage>

namespace viruro::test {

struct ImageDifference {
    int worst = 0;     // the largest difference of any channel
    int differing = 0; // pixels that differ by more than the tolerance
    int densest = 0;   // compareNearby: the most differing pixels in any tile of 16 × 16
};

// Compares two images of one size channel by channel; the pixels that differ by more than
// `tolerance` are painted red on `marked` when given.
inline ImageDifference compareImages(const QImage& a, const QImage& b, int tolerance, QImage* marked = nullptr)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    ImageDifference result;
    if (marked) {
        *marked = QImage(left.size(), QImage::Format_ARGB32);
        marked->fill(Qt::white);
    }
    for (int y = 0; y < std::min(left.height(), right.height()); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < std::min(left.width(), right.width()); ++x) {
            const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            result.worst = std::max(result.worst, d);
            if (d > tolerance) {
                ++result.differing;
                if (marked)
                    marked->setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    return result;
}

// How many differing pixels the kept renders allow in one tile: drawn without any hinting
// instead of the slight hinting they were made with, none has more than 9; a one-pixel rule
// missing across a tile makes 16.
constexpr int renderAllowance = 12;

namespace detail {

// The channels of a pixel, in the order qRed, qGreen, qBlue, qAlpha.
inline std::array<int, 4> channels(QRgb pixel)
{
    return {qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel)};
}

// Whether `pixel` lies, channel by channel, within the range of `image`'s pixels at most
// one pixel from (x, y), widened by `tolerance`.
inline bool withinNeighbours(QRgb pixel, const QImage& image, int x, int y, int tolerance)
{
    std::array<int, 4> low{255, 255, 255, 255};
    std::array<int, 4> high{0, 0, 0, 0};
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, image.height() - 1); ++ny) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(ny));
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, image.width() - 1); ++nx) {
            const std::array<int, 4> c = channels(line[nx]);
            for (std::size_t i = 0; i < c.size(); ++i) {
                low[i] = std::min(low[i], c[i]);
                high[i] = std::max(high[i], c[i]);
            }
        }
    }
    const std::array<int, 4> c = channels(pixel);
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (c[i] < low[i] - tolerance || c[i] > high[i] + tolerance)
            return false;
    }
    return true;
}

} // namespace detail

// Compares two images of one size the way the eye does, not the rasteriser: a pixel of
// either image matches when each of its channels lies within the range of the other
// image's pixels at most one pixel away, widened by `tolerance`. An edge that a font
// engine, a hinting setting or a paint engine places up to a pixel away, or shades
// differently, still matches; a wrong colour, or a label, stroke or bar that is missing
// or extra, does not, because nothing near it in the other image has its value.
// `differing` counts the pixels that fail in either direction, `densest` how many of them
// the most crowded tile of 16 × 16 pixels holds (a changed hinting fails a few pixels along
// many edges; a label that is missing fails many pixels in one place); `worst` is the
// largest channel difference at the same place, as compareImages reports it.
inline ImageDifference compareNearby(const QImage& a, const QImage& b, int tolerance, QImage* marked = nullptr)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    ImageDifference result = compareImages(left, right, 255);
    result.differing = 0;
    if (marked) {
        *marked = QImage(left.size(), QImage::Format_ARGB32);
        marked->fill(Qt::white);
    }
    constexpr int tile = 16;
    const int width = std::min(left.width(), right.width());
    const int height = std::min(left.height(), right.height());
    const auto tilesAcross = static_cast<std::size_t>((width + tile - 1) / tile);
    std::vector<int> perTile(tilesAcross * static_cast<std::size_t>((height + tile - 1) / tile));
    for (int y = 0; y < height; ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (p[x] == q[x])
                continue;
            if (detail::withinNeighbours(p[x], right, x, y, tolerance)
                && detail::withinNeighbours(q[x], left, x, y, tolerance))
                continue;
            ++result.differing;
            const std::size_t at = static_cast<std::size_t>(y / tile) * tilesAcross + static_cast<std::size_t>(x / tile);
            int& inTile = perTile[at];
            result.densest = std::max(result.densest, ++inTile);
            if (marked)
                marked->setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    return result;
}

} // namespace viruro::test

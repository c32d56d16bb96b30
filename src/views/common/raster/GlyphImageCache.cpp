/*
 * Draws glyph runs from cached images instead of letting the painter rasterise each glyph. A first
 * cache holds one alpha-only coverage mask per font, glyph, sub-pixel position and scale, drawn
 * once by the raster engine in white. A second cache holds, per mask and premultiplied colour, the
 * coloured image that is actually blitted. Each cache keeps a most-recent-first use list next to
 * its hash map and a byte count. trim runs after every draw and evicts the oldest entries down to
 * the limits.
 */
#include "views/common/raster/GlyphImageCache.h"

#include <cmath>
#include <functional>

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QRgba64>

namespace viruro {

namespace {

// Both the snapping of a glyph's point position and the sub-pixel fractions in a key use this
// step, so a fraction ranges from 0 to 63.
constexpr int fractionSteps = 64; // glyph positions are kept in 1/64 of a pixel

// The size up to which the raster engine draws glyphs from its own cache (its default, or
// what the environment sets it to).
int largestCachedGlyph()
{
    // Read once, on the first call. An unset, zero or negative value gives 64.
    static const int size = [] {
        const int set = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return set > 0 ? set : 64;
    }();
    return size;
}

void mix(std::size_t& hash, std::size_t value)
{
    // Folds `value` into `hash`; the shifts make the result depend on the order in which the
    // fields are mixed.
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

// The premultiplied colour the raster engine fills with for a pen of `color`.
QRgb premultiplied(const QColor& color)
{
    return qPremultiply(color.rgba64()).toArgb32();
}

// A premultiplied pixel scaled by a coverage, rounded as the raster engine rounds it.
QRgb scaled(QRgb pixel, unsigned coverage)
{
    // Spreads the channels into 16-bit lanes (blue, red, green, alpha from low to high), so
    // multiplying by a coverage up to 255 never spills into the next lane.
    std::uint64_t t = ((std::uint64_t(pixel) | (std::uint64_t(pixel) << 24)) & 0x00ff00ff00ff00ffULL) * coverage;
    // Divides each lane by 255 with rounding; for a channel of 255 at coverage 128: 32640 + 127 +
    // 128 = 32895, and shifted right by 8 that gives 128.
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    // Packs the lanes back: green and alpha come down from the upper half.
    return static_cast<QRgb>(t) | static_cast<QRgb>(t >> 24);
}

} // namespace

GlyphImageCache& GlyphImageCache::shared()
{
    // Built on the first call and shared by every caller.
    static GlyphImageCache cache;
    return cache;
}

GlyphImageCache::GlyphImageCache(std::size_t shapeBytes, std::size_t coloredBytes)
    : shapeLimit_(shapeBytes), coloredLimit_(coloredBytes)
{
}

bool GlyphImageCache::fillsOutlines(double pixelSize, double scale)
{
    const double limit = largestCachedGlyph();
    // Compares squares, so this is the device pixel size against the limit: 20 at scale 2 is 40,
    // below 64; 40 at scale 2 is 80, at or above it.
    return pixelSize * pixelSize * scale * scale >= limit * limit;
}

std::size_t GlyphImageCache::Hash::operator()(const ShapeKey& key) const
{
    std::size_t hash = qHash(key.font);
    mix(hash, key.glyph);
    mix(hash, static_cast<std::size_t>(key.fractionX));
    mix(hash, static_cast<std::size_t>(key.fractionY));
    mix(hash, std::hash<double>()(key.scale));
    return hash;
}

std::size_t GlyphImageCache::Hash::operator()(const ColoredKey& key) const
{
    std::size_t hash = (*this)(key.shape);
    mix(hash, key.color);
    return hash;
}

void GlyphImageCache::draw(QPainter& painter, QPointF origin, const QGlyphRun& run, const QColor& color)
{
    const QTransform& device = painter.deviceTransform();
    const double scale = device.m11();
    // A rotated or sheared painter, unequal x and y scales, or a scale that is not positive is
    // drawn directly with the painter's own glyph drawing.
    if (device.type() > QTransform::TxScale || device.m22() != scale || !(scale > 0)) {
        painter.save();
        painter.setPen(color);
        painter.drawGlyphRun(origin, run);
        painter.restore();
        return;
    }
    const QRawFont font = run.rawFont();
    const QRgb pen = premultiplied(color);
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QTransform toLogical = device.inverted();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        // Where drawGlyphRun puts the glyph: at its position cut to 1/64 of a point.
        const QPointF position = origin + positions[i];
        const QPointF at = device.map(QPointF(static_cast<int>(position.x() * fractionSteps) / double(fractionSteps),
            static_cast<int>(position.y() * fractionSteps) / double(fractionSteps)));
        // The glyph's whole device pixel and its place inside it.
        double wholeX = std::floor(at.x());
        double wholeY = std::floor(at.y());
        auto fractionX = static_cast<int>(std::lround((at.x() - wholeX) * fractionSteps));
        auto fractionY = static_cast<int>(std::lround((at.y() - wholeY) * fractionSteps));
        // Rounding can reach a whole step: at x 10.999 the floor is 10 and the fraction rounds to
        // 64, so the glyph moves to pixel 11 with fraction 0.
        if (fractionX == fractionSteps) {
            fractionX = 0;
            wholeX += 1;
        }
        if (fractionY == fractionSteps) {
            fractionY = 0;
            wholeY += 1;
        }
        const ShapeKey key{font, glyphs[i], fractionX, fractionY, scale};
        const Shape& found = shape(key);
        // A glyph with empty bounds is cached with no image and draws nothing.
        if (found.coverage.isNull())
            continue;
        const QImage& image = colored(key, found, pen);
        // The image carries the device pixel ratio, so its device-pixel corner is mapped back to
        // logical coordinates.
        painter.drawImage(toLogical.map(QPointF(wholeX + found.offset.x(), wholeY + found.offset.y())), image);
    }
    // Trimming after the whole run keeps every image this run just drew as the most recent.
    trim();
}

const GlyphImageCache::Shape& GlyphImageCache::shape(const ShapeKey& key)
{
    if (auto found = shapes_.find(key); found != shapes_.end()) {
        // Moving the entry to the front marks it as most recently used; splicing keeps the stored
        // iterator valid.
        shapeUses_.splice(shapeUses_.begin(), shapeUses_, found->second.use);
        return found->second;
    }

    // The glyph drawn alone in opaque white, at the same place inside its first device pixel
    // as on screen, with a pixel of room around its outline: each pixel's alpha is the
    // coverage of the outline fill there.
    const double fractionX = static_cast<double>(key.fractionX) / fractionSteps;
    const double fractionY = static_cast<double>(key.fractionY) / fractionSteps;
    const QRectF bounds = key.font.boundingRect(key.glyph);
    Shape made;
    if (!bounds.isEmpty()) {
        // The device-pixel box of the glyph, shifted by its fraction and padded by one pixel on
        // each side; for example, with left 0.3, scale 2 and fraction 0.5, floor(1.1) − 1 gives 0.
        const int left = static_cast<int>(std::floor(bounds.left() * key.scale + fractionX)) - 1;
        const int top = static_cast<int>(std::floor(bounds.top() * key.scale + fractionY)) - 1;
        const int right = static_cast<int>(std::ceil(bounds.right() * key.scale + fractionX)) + 1;
        const int bottom = static_cast<int>(std::ceil(bounds.bottom() * key.scale + fractionY)) + 1;
        made.offset = QPoint(left, top);
        QImage white(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::transparent);
        white.setDevicePixelRatio(key.scale);
        QGlyphRun single;
        single.setRawFont(key.font);
        single.setGlyphIndexes({key.glyph});
        single.setPositions({QPointF(0, 0)});
        {
            QPainter painter(&white);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setPen(Qt::white);
            // The logical origin puts the glyph's pen position `fraction` device pixels past the
            // image's offset corner.
            painter.drawGlyphRun(QPointF((fractionX - left) / key.scale, (fractionY - top) / key.scale), single);
        }
        // In opaque white, premultiplied alpha equals coverage, so only alpha is kept.
        made.coverage = white.convertToFormat(QImage::Format_Alpha8);
    }
    shapeBytes_ += static_cast<std::size_t>(made.coverage.sizeInBytes());
    shapeUses_.push_front(key);
    made.use = shapeUses_.begin();
    return shapes_.emplace(key, std::move(made)).first->second;
}

const QImage& GlyphImageCache::colored(const ShapeKey& key, const Shape& shape, QRgb color)
{
    const ColoredKey coloredKey{key, color};
    if (auto found = colored_.find(coloredKey); found != colored_.end()) {
        coloredUses_.splice(coloredUses_.begin(), coloredUses_, found->second.use);
        return found->second.image;
    }
    Colored made;
    made.image = QImage(shape.coverage.size(), QImage::Format_ARGB32_Premultiplied);
    made.image.setDevicePixelRatio(key.scale);
    for (int y = 0; y < made.image.height(); ++y) {
        const uchar* coverage = shape.coverage.constScanLine(y);
        auto* pixels = reinterpret_cast<QRgb*>(made.image.scanLine(y));
        for (int x = 0; x < made.image.width(); ++x)
            pixels[x] = scaled(color, coverage[x]);
    }
    coloredBytes_ += static_cast<std::size_t>(made.image.sizeInBytes());
    coloredUses_.push_front(coloredKey);
    made.use = coloredUses_.begin();
    return colored_.emplace(coloredKey, std::move(made)).first->second.image;
}

void GlyphImageCache::trim()
{
    // The images of the last paint are the most recent, so those stay.
    while (coloredBytes_ > coloredLimit_ && coloredUses_.size() > 1) {
        const auto found = colored_.find(coloredUses_.back());
        coloredBytes_ -= static_cast<std::size_t>(found->second.image.sizeInBytes());
        colored_.erase(found);
        coloredUses_.pop_back();
    }
    while (shapeBytes_ > shapeLimit_ && shapeUses_.size() > 1) {
        const auto found = shapes_.find(shapeUses_.back());
        shapeBytes_ -= static_cast<std::size_t>(found->second.coverage.sizeInBytes());
        shapes_.erase(found);
        shapeUses_.pop_back();
    }
}

} // namespace viruro

#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRawFont>

class QGlyphRun;
class QPainter;

namespace viruro {

// Images of single glyphs of large text, each drawn once per typeface, size and position
// within a device pixel and copied on every later paint. The raster paint engine keeps only
// small glyphs in its own cache: a larger one has its outline filled on every paint, the
// fill split across Qt's global thread pool. A number that changes ten times a second keeps
// the shapes of its digits, so their images serve paint after paint.
//
// A glyph's coverage is kept once and coloured on demand, exactly as the paint engine
// colours a fill of that coverage, so a colour that fades costs no outline fills either.
// Main thread only.
class GlyphImageCache {
public:
    // The cache the displays share.
    static GlyphImageCache& shared();

    // The coverages keep to `shapeBytes` and the coloured images to `coloredBytes`, the
    // least recently drawn going first: a colour that fades leaves images that are cheap to
    // make again, so few of those are kept.
    explicit GlyphImageCache(std::size_t shapeBytes = 4u << 20, std::size_t coloredBytes = 2u << 20);

    // Whether the raster engine fills the outlines of glyphs of `pixelSize` at `scale`
    // device pixels per point, rather than drawing them from its own cache.
    static bool fillsOutlines(double pixelSize, double scale);

    // Draws the glyphs of `run`, placed relative to `origin`, in `color`: what
    // QPainter::drawGlyphRun draws with a pen of that colour. Falls back to drawing the run
    // directly under a transform other than a translation and a uniform scale.
    void draw(QPainter& painter, QPointF origin, const QGlyphRun& run, const QColor& color);

    std::size_t byteCount() const { return shapeBytes_ + coloredBytes_; }
    std::size_t imageCount() const { return shapes_.size() + colored_.size(); }

private:
    struct ShapeKey {
        QRawFont font; // one typeface at one size
        std::uint32_t glyph = 0;
        int fractionX = 0; // position inside the device pixel, in 1/64
        int fractionY = 0;
        double scale = 1;
        bool operator==(const ShapeKey&) const = default;
    };
    struct ColoredKey {
        ShapeKey shape;
        QRgb color = 0; // premultiplied
        bool operator==(const ColoredKey&) const = default;
    };
    struct Hash {
        std::size_t operator()(const ShapeKey& key) const;
        std::size_t operator()(const ColoredKey& key) const;
    };
    struct Shape {
        QImage coverage; // Alpha8; null for a glyph without outline
        QPoint offset;   // of the image's top left from the glyph's whole-pixel origin
        std::list<ShapeKey>::iterator use;
    };
    struct Colored {
        QImage image;
        std::list<ColoredKey>::iterator use;
    };

    const Shape& shape(const ShapeKey& key);
    const QImage& colored(const ShapeKey& key, const Shape& shape, QRgb color);
    void trim();

    std::size_t shapeLimit_;
    std::size_t coloredLimit_;
    std::size_t shapeBytes_ = 0;
    std::size_t coloredBytes_ = 0;
    std::unordered_map<ShapeKey, Shape, Hash> shapes_;
    std::unordered_map<ColoredKey, Colored, Hash> colored_;
    std::list<ShapeKey> shapeUses_; // most recent first
    std::list<ColoredKey> coloredUses_;
};

} // namespace viruro

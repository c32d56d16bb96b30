/*
 * Tests GlyphImageCache, which draws shaped glyph runs from cached images, against
 * QPainter::drawGlyphRun drawing the same runs directly. shapedLine lays text out as one unwrapped
 * line to get its glyph runs, and canvas makes a filled premultiplied image at a device pixel
 * ratio. Both paths draw onto identical canvases, which are then compared pixel by pixel. Other
 * tests cover colour reuse, the byte budget under a changing colour, and the size below which text
 * is left to the engine.
 */
#include <vector>

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "views/common/raster/GlyphImageCache.h"
#include "views/common/Typography.h"

using namespace viruro;
using namespace viruro::test;

namespace {

// The very large line width keeps the text on one line, so a single line's runs hold every glyph.
QList<QGlyphRun> shapedLine(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    return line.glyphRuns();
}

// The image is allocated in device pixels, size times ratio, and its ratio is set so painters keep
// working in logical units. For example, 160 by 120 at ratio 2 gives a 320 by 240 image.
QImage canvas(QSize size, const QColor& background, double ratio = 1)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    return image;
}

} // namespace

TEST(GlyphImageCacheTest, DrawsWhatTheOutlineFillDrawsAtAnyPlaceInAPixelAndInAnyColour)
{
    // The size, weight and colours to draw with, a fractional origin, and the device pixel ratio.
    struct Case {
        const char* text;
        int pixels;
        QFont::Weight weight;
        QColor color;
        QColor background;
        QPointF origin; // of the line's top left
        double ratio = 1; // device pixels per point
    };
    // Origins with fractions of a pixel check subpixel placement. Translucent colours and dark
    // backgrounds check blending, and the ratio-2 case checks scaling.
    const Case cases[] = {
        {"88.4", 176, QFont::Light, QColor(0xff, 0x95, 0x00), Qt::white, {3, 2}},
        {"\u2013\u2013.\u2013", 176, QFont::Light, QColor(0, 0, 0, 64), Qt::white, {3.3, 2.7}},
        {"01:00:40:12", 75, QFont::DemiBold, QColor(0, 0, 0, 217), QColor(0xef, 0xef, 0xef), {10.515625, 0.359375}},
        {"01:00:40:12", 75, QFont::DemiBold, QColor(236, 236, 236, 217), QColor(0x2b, 0x2b, 0x2d), {10.515625, 0.359375}},
        {"97.6", 120, QFont::Light, QColor(0xff, 0x3b, 0x30), QColor(0x2b, 0x2b, 0x2d), {-0.25, 1.125}},
        {"72.3", 40, QFont::Light, QColor(0, 0, 0, 217), Qt::white, {1.3, 0.7}, 2}, // 80 device pixels
    };
    GlyphImageCache cache;
    for (const Case& c : cases) {
        const QFont font = Typography::font(c.pixels, c.weight);
        // Each case must be large enough, in device pixels, for the cache to fill outlines itself.
        ASSERT_TRUE(GlyphImageCache::fillsOutlines(c.pixels, c.ratio)) << c.text;
        // The canvas is four times the pixel size wide and one and a half times tall, for example
        // 704 by 264 at 176.
        const QSize size(c.pixels * 4, c.pixels * 3 / 2);
        QImage expected = canvas(size, c.background, c.ratio);
        QImage actual = canvas(size, c.background, c.ratio);
        for (const QGlyphRun& run : shapedLine(QString::fromUtf8(c.text), font)) {
            QPainter direct(&expected);
            direct.setPen(c.color);
            direct.drawGlyphRun(c.origin, run);
            QPainter cached(&actual);
            cache.draw(cached, c.origin, run, c.color);
        }
        // The cached drawing must match the direct one exactly, with not one differing pixel.
        const ImageDifference difference = compareImages(expected, actual, 4);
        EXPECT_EQ(difference.differing, 0) << c.text << " worst " << difference.worst;
        // The direct drawing must also differ from a blank canvas in more than 100 pixels, so an
        // empty draw cannot pass.
        EXPECT_GT(compareImages(expected, canvas(size, c.background, c.ratio), 4).differing, 100)
            << c.text << " drew nothing";
    }
    // The coverages are kept once: the two colours of the timecode share them.
    EXPECT_LT(cache.imageCount(), 2 * (4 + 3 + 11 + 11 + 4 + 4));
}

// A number fading between two colours for a whole show keeps the cache within its budget,
// and still draws in the colour it is given.
TEST(GlyphImageCacheTest, AFadingColourKeepsTheCacheWithinItsBudget)
{
    // Byte budgets for the shape images and the coloured images, passed to the cache's
    // constructor.
    constexpr std::size_t shapes = 256 * 1024;
    constexpr std::size_t colored = 512 * 1024;
    GlyphImageCache cache(shapes, colored);
    const QFont font = Typography::font(176, QFont::Light);
    const QList<QGlyphRun> runs = shapedLine(QStringLiteral("88.4"), font);
    const QSize size(500, 260);
    QImage last;
    QColor color;
    for (int step = 0; step < 200; ++step) {
        // Green rises by 0.002 each step, from 0.58 to 0.978, so all 200 paints ask for a new
        // colour.
        color = QColor::fromRgbF(1, 0.58f + 0.002f * static_cast<float>(step), 0);
        last = canvas(size, Qt::white);
        QPainter painter(&last);
        for (const QGlyphRun& run : runs)
            cache.draw(painter, QPointF(2, 2), run, color);
    }
    // Over the budgets by at most the images one paint needs.
    EXPECT_LE(cache.byteCount(), shapes + colored + 4 * 4 * 140 * 180);
    QImage expected = canvas(size, Qt::white);
    {
        QPainter painter(&expected);
        painter.setPen(color);
        for (const QGlyphRun& run : runs)
            painter.drawGlyphRun(QPointF(2, 2), run);
    }
    // The final frame, drawn after all those colours, must still match a direct draw in the final
    // colour.
    EXPECT_EQ(compareImages(expected, last, 4).differing, 0);
}

TEST(GlyphImageCacheTest, SmallTextIsLeftToTheEnginesOwnCache)
{
    // The threshold is 64 device pixels: 63 is left to the engine, 64 is filled. 40 points at
    // ratio 2 is 80 device pixels, which is above it.
    EXPECT_FALSE(GlyphImageCache::fillsOutlines(63, 1));
    EXPECT_TRUE(GlyphImageCache::fillsOutlines(64, 1));
    EXPECT_TRUE(GlyphImageCache::fillsOutlines(40, 2)); // 80 device pixels
}

/*
 * Tests GlyphImageCache, which draws glyph runs from kept images, against QPainter::drawGlyphRun,
 * and tests TextLine's partial repaints on screen. Each cache case renders a text both ways onto
 * equal canvases, and no pixel may differ by more than 4. A fade through 200 colours checks the
 * cache's byte budget, and fillsOutlines decides from pixel size and scale which texts the cache
 * takes. TextLine is grabbed from the screen after each new value and compared with a line made
 * fresh with that value.
 */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "views/common/GlyphImageCache.h"
#include "views/common/TextLine.h"
#include "views/common/Typography.h"

using namespace viruro;

namespace {

// The largest difference of any channel, and how many pixels differ by more than `tolerance`.
std::pair<int, int> compare(const QImage& a, const QImage& b, int tolerance)
{
    // Pixels are read over a's size, so b must be at least as large.
    int worst = 0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            worst = std::max(worst, d);
            // The bool adds 1 for each pixel over the tolerance.
            differing += d > tolerance;
        }
    return {worst, differing};
}

// A line width of 100000 keeps anything from wrapping, so every glyph run of the text comes back
// from one line.
QList<QGlyphRun> shapedLine(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    return line.glyphRuns();
}

QImage canvas(QSize size, const QColor& background)
{
    // Both canvases use the same premultiplied format, so the comparison sees only differences in
    // drawing.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

} // namespace

TEST(GlyphImageCacheTest, DrawsWhatTheOutlineFillDrawsAtAnyPlaceInAPixelAndInAnyColour)
{
    struct Case {
        const char* text;
        int pixels;
        QFont::Weight weight;
        QColor color;
        QColor background;
        QPointF origin; // of the line's top left
    };
    // Fractional origins put the glyphs at different subpixel offsets, which the cached images
    // must reproduce.
    const Case cases[] = {
        {"88.4", 176, QFont::Light, QColor(0xff, 0x95, 0x00), Qt::white, {3, 2}},
        {"\u2013\u2013.\u2013", 176, QFont::Light, QColor(0, 0, 0, 64), Qt::white, {3.3, 2.7}},
        {"01:00:40:12", 75, QFont::DemiBold, QColor(0, 0, 0, 217), QColor(0xef, 0xef, 0xef), {10.515625, 0.359375}},
        {"01:00:40:12", 75, QFont::DemiBold, QColor(236, 236, 236, 217), QColor(0x2b, 0x2b, 0x2d), {10.515625, 0.359375}},
        {"97.6", 120, QFont::Light, QColor(0xff, 0x3b, 0x30), QColor(0x2b, 0x2b, 0x2d), {-0.25, 1.125}},
    };
    GlyphImageCache cache;
    for (const Case& c : cases) {
        const QFont font = Typography::font(c.pixels, c.weight);
        // Every case is at least 75 pixels, above the 64 at which fillsOutlines takes text at
        // scale 1.
        ASSERT_TRUE(GlyphImageCache::fillsOutlines(c.pixels, 1)) << c.text;
        // The canvas grows with the pixel size: 176 gives 704 × 264.
        const QSize size(c.pixels * 4, c.pixels * 3 / 2);
        QImage expected = canvas(size, c.background);
        QImage actual = canvas(size, c.background);
        for (const QGlyphRun& run : shapedLine(QString::fromUtf8(c.text), font)) {
            QPainter direct(&expected);
            direct.setPen(c.color);
            direct.drawGlyphRun(c.origin, run);
            // A separate painter draws into each image; cache.draw takes the colour as an argument
            // instead of using a pen.
            QPainter cached(&actual);
            cache.draw(cached, c.origin, run, c.color);
        }
        const auto [worst, differing] = compare(expected, actual, 4);
        EXPECT_EQ(differing, 0) << c.text << " worst " << worst;
        // The expected image must differ from a blank canvas in more than 100 pixels, so a match
        // of two empty drawings cannot pass.
        EXPECT_GT(compare(expected, canvas(size, c.background), 4).second, 100) << c.text << " drew nothing";
    }
    // The coverages are kept once: the two colours of the timecode share them.
    EXPECT_LT(cache.imageCount(), 2 * (4 + 3 + 11 + 11 + 4));
}

// A number fading between two colours for a whole show keeps the cache within its budget,
// and still draws in the colour it is given.
TEST(GlyphImageCacheTest, AFadingColourKeepsTheCacheWithinItsBudget)
{
    // The two budgets are passed to the constructor in the same unit that byteCount reports.
    constexpr std::size_t shapes = 256 * 1024;
    constexpr std::size_t colored = 512 * 1024;
    GlyphImageCache cache(shapes, colored);
    const QFont font = Typography::font(176, QFont::Light);
    const QList<QGlyphRun> runs = shapedLine(QStringLiteral("88.4"), font);
    const QSize size(500, 260);
    QImage last;
    QColor color;
    for (int step = 0; step < 200; ++step) {
        // Green rises 0.002 each step, from 0.58 up to 0.978, so every paint asks for a new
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
    // After all the earlier colours, the final image in the final colour must still match direct
    // drawing.
    EXPECT_EQ(compare(expected, last, 4).second, 0);
}

TEST(GlyphImageCacheTest, SmallTextIsLeftToTheEnginesOwnCache)
{
    // The threshold is in device pixels: 63 is refused, 64 is taken, and 40 at scale 2 makes 80.
    EXPECT_FALSE(GlyphImageCache::fillsOutlines(63, 1));
    EXPECT_TRUE(GlyphImageCache::fillsOutlines(64, 1));
    EXPECT_TRUE(GlyphImageCache::fillsOutlines(40, 2)); // 80 device pixels
}

// A large number shown on screen: a new value repaints only the digits that changed, and
// the screen then shows exactly what a fresh number with the new value shows.
TEST(TextLineTest, ANewValueRepaintsOnlyItsChangedDigitsAndShowsLikeAFreshLine)
{
    // Each line is a window of 520 × 180 with a 150-pixel light font, allowed to shrink to half
    // size.
    auto number = [](const QString& text) {
        auto* line = new TextLine;
        line->setFont(Typography::font(150, QFont::Light));
        line->setMinimumScaleFactor(0.5);
        line->setText(text);
        line->resize(520, 180);
        line->show();
        return line;
    };
    // Waits up to 5 seconds for the window to be exposed, then grabs what the screen shows, so the
    // check covers the real repaint.
    auto onScreen = [](QWidget& widget) {
        EXPECT_TRUE(test::waitUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); },
            std::chrono::seconds(5)));
        QApplication::processEvents();
        return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    };

    std::unique_ptr<TextLine> shown(number(QStringLiteral("84.6")));
    onScreen(*shown);
    std::vector<QRegion> painted;
    // Records each paint event's region and returns false, so painting still goes ahead.
    struct Recorder : QObject {
        std::vector<QRegion>& regions;
        explicit Recorder(std::vector<QRegion>& r) : regions(r) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                regions.push_back(static_cast<QPaintEvent*>(event)->region());
            return false;
        }
    } recorder(painted);
    shown->installEventFilter(&recorder);

    struct Step {
        const char* text;
        bool lastDigit; // only the last digit changes
    };
    // Steps marked true change only the final digit; the others change several characters or the
    // text's length.
    const Step steps[] = {{"84.7", true}, {"84.9", true}, {"85.0", false}, {"102.3", false},
        {"\u2013\u2013.\u2013", false}, {"72.3", false}, {"72.4", true}};
    for (const Step& step : steps) {
        painted.clear();
        shown->setText(QString::fromUtf8(step.text));
        const QImage after = onScreen(*shown);
        std::unique_ptr<TextLine> fresh(number(QString::fromUtf8(step.text)));
        // The grab after setText must equal a fresh line's grab, so a partial repaint leaves
        // nothing of the old value behind.
        const auto [worst, differing] = compare(after, onScreen(*fresh), 4);
        EXPECT_EQ(differing, 0) << step.text << " worst " << worst;
        ASSERT_FALSE(painted.empty()) << step.text;
        // Only the last paint event is measured: a change to the last digit must repaint less than
        // a third of the width.
        const QRect area = painted.back().boundingRect();
        if (step.lastDigit)
            EXPECT_LT(area.width(), shown->width() / 3) << step.text;
    }
}

/*
 * Tests for the session overview strip: the spectrogram image it builds from a SessionOverview,
 * the level trace, mouse seeking with hover text, caching of the image, and the accessible slider
 * it offers to screen readers. The helpers build silent overviews, read raw 32-bit pixels, and
 * send synthetic mouse events at a horizontal position.
 */
#include <cstdint>
#include <optional>
#include <vector>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

#include <gtest/gtest.h>

#include "measurement/RecordingFormat.h"
#include "views/recordings/SessionOverviewStrip.h"
#include "views/meter/spectrum/SpectrogramImage.h"

using namespace viruro;

namespace {

// Number of spectrogram bands per column; the spectrogram is stored column by column, `column *
// bandCount + band`.
constexpr std::size_t bandCount = RecordingFormat::fineCount;

// An overview of `columns` silent columns (every cell -200 dB) at level 70 dB.
SessionOverview overview(std::size_t columns)
{
    SessionOverview result;
    result.columns = columns;
    result.levels.assign(columns, 70);
    result.spectrogram.assign(columns * bandCount, -200);
    return result;
}

std::uint32_t pixel(const QImage& image, int column, int row)
{
    // Reads the pixel as a raw 32-bit word so it can be compared directly with palette entries.
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(row))[column];
}

void mouse(QWidget& widget, QEvent::Type type, double x, Qt::MouseButtons buttons = Qt::LeftButton)
{
    const QPointF point(x, widget.height() / 2.0);
    // A move event carries no changing button, while `buttons` says which are held, so a drag and
    // a plain hover can be told apart.
    QMouseEvent event(type, point, widget.mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

QPalette stripPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    return palette;
}

} // namespace

TEST(OverviewImage, ColoursEachCellOnTheScaleOfTheLoudestCell)
{
    // Loudest cell 87.2 dB: the scale runs 40 to 100 dB.
    SessionOverview source = overview(3);
    // On a scale of 40 to 100 dB, a cell's palette entry is the floor of 255 times its share of
    // the scale: 70 dB is (70-40)/60·255 = 127.5, giving 127; 87.2 dB gives 200.6, giving 200;
    // 40.1 dB gives 0.4, giving 0.
    auto cell = [&](std::size_t column, std::size_t band) -> float& { return source.spectrogram[column * bandCount + band]; };
    // Exactly at the bottom of the scale counts as silence.
    cell(0, 0) = 40;         // at the bottom: transparent
    cell(0, 1) = 40.1f;      // just above it: the first entry
    cell(1, 0) = 70;         // halfway
    cell(1, bandCount - 1) = 87.2f;
    // NaN is drawn as transparent like silence.
    cell(2, 1) = std::nanf("");

    const auto image = SessionOverviewStrip::makeImage(source, false);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(3, static_cast<int>(bandCount)));
    const auto palette = SpectrogramImage::palette(false);
    const int bottom = static_cast<int>(bandCount) - 1; // band 0 lies in the bottom pixel row
    EXPECT_EQ(pixel(*image, 0, bottom), 0u);
    EXPECT_EQ(pixel(*image, 0, bottom - 1), palette[0]);
    EXPECT_EQ(pixel(*image, 1, bottom), palette[127]);
    EXPECT_EQ(pixel(*image, 1, 0), palette[200]); // the highest band in the top row
    EXPECT_EQ(pixel(*image, 2, bottom - 1), 0u);
    EXPECT_EQ(pixel(*image, 2, 0), 0u); // silent cells stay transparent
}

TEST(OverviewImage, OneColumnMakesAnImageOnePixelWideAndABrokenOverviewNone)
{
    // The flag picks between the two SpectrogramImage palettes, as `palette(bool)` does.
    const auto single = SessionOverviewStrip::makeImage(overview(1), true);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->width(), 1);

    SessionOverview shortSpectrogram = overview(4);
    // Only three columns of data for four columns declared, so no image is made.
    shortSpectrogram.spectrogram.resize(3 * bandCount);
    EXPECT_FALSE(SessionOverviewStrip::makeImage(shortSpectrogram, false));
    SessionOverview none = overview(1);
    none.columns = 0;
    none.spectrogram.clear();
    EXPECT_FALSE(SessionOverviewStrip::makeImage(none, false));
}

TEST(LevelTrace, SpansTheAudibleLevelsOverNinetyPercentOfTheHeight)
{
    const QRectF rect(0, 0, 200, 100);
    // A single level cannot make a line, and levels of 0 dB and below are treated as inaudible.
    EXPECT_TRUE(LevelTrace::path({70}, rect).isEmpty());
    EXPECT_TRUE(LevelTrace::path({0, -200, -3}, rect).isEmpty());

    // Span below 20 dB: 70 dB on the bottom line, 75 dB 22.5 % of the height above it;
    // silent columns with the quietest.
    const QPainterPath path = LevelTrace::path({70, 75, -200}, rect);
    ASSERT_EQ(path.elementCount(), 3);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 98));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(100, 75.5));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(200, 98));

    // A wide span: the loudest column 2 points above the 10 % line.
    const QPainterPath wide = LevelTrace::path({60, 100}, rect);
    EXPECT_EQ(QPointF(wide.elementAt(1)), QPointF(200, 8));
}

TEST(OverviewStrip, PressingAndDraggingSeekAcrossTheStrip)
{
    SessionOverviewStrip strip;
    strip.resize(400, 96);
    strip.setPlayhead(0, 3600);
    std::vector<double> seeks;
    QObject::connect(&strip, &SessionOverviewStrip::seekRequested, [&](double s) { seeks.push_back(s); });

    // At 400 wide over 3600 s, x 200 asks for 1800. Moves to -30 and 500 are held to 0 and 3600.
    // The release and the later hover ask for nothing.
    mouse(strip, QEvent::MouseButtonPress, 200);
    mouse(strip, QEvent::MouseMove, -30);
    mouse(strip, QEvent::MouseMove, 500);
    mouse(strip, QEvent::MouseButtonRelease, 500, Qt::NoButton);
    mouse(strip, QEvent::MouseMove, 100, Qt::NoButton); // hovering alone seeks nothing

    EXPECT_EQ(seeks, (std::vector<double>{1800, 0, 3600}));
    // Hovering at x 100 shows 900 s, which is 15:00.
    EXPECT_EQ(strip.hoverText(), "15:00");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&strip, &leave);
    EXPECT_FALSE(strip.hoverText());
    // A zero duration counts as a millisecond, a strip without width as one point wide.
    EXPECT_DOUBLE_EQ(SessionOverviewStrip::time(5, 10, 0), 0.0005);
    EXPECT_DOUBLE_EQ(SessionOverviewStrip::time(0.5, 0, 60), 0);
}

TEST(OverviewStrip, ImageIsMadeOncePerOverviewAndAppearance)
{
    SessionOverviewStrip strip;
    strip.resize(400, 96);
    EXPECT_TRUE(strip.image().isNull());

    SessionOverview source = overview(2);
    // The loudest cell, 90 dB, sets the scale to 40 to 100 dB and lands in entry floor(50/60·255)
    // = 212.
    source.spectrogram[bandCount - 1] = 90; // column 0, highest band; the scale runs 40 to 100 dB
    strip.setOverview(source);
    ASSERT_FALSE(strip.image().isNull());
    const qint64 made = strip.image().cacheKey();
    EXPECT_EQ(pixel(strip.image(), 0, 0), SpectrogramImage::palette(false)[212]);

    // Resizing reuses the same image; only the overview or the appearance makes a new one.
    strip.resize(800, 120);
    EXPECT_EQ(strip.image().cacheKey(), made);

    // A dark window colour switches the image to the other palette.
    strip.setPalette(stripPalette());
    EXPECT_EQ(pixel(strip.image(), 0, 0), SpectrogramImage::palette(true)[212]);
}

TEST(OverviewStrip, ScreenReaderAdjustsByThirtySeconds)
{
    SessionOverviewStrip strip;
    // 724 s of 6450 s, read as "12:04 of 1:47:30" in the same form as ReplayTime.
    strip.setPlayhead(724, 6450);
    std::vector<double> skips;
    QObject::connect(&strip, &SessionOverviewStrip::skipRequested, [&](double s) { skips.push_back(s); });

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&strip);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Show overview");
    EXPECT_EQ(accessible->text(QAccessible::Value), "12:04 of 1:47:30");
    EXPECT_EQ(accessible->childCount(), 0);

    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Increase and decrease ask for skips of +30 and -30 s; press asks for nothing.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(skips, (std::vector<double>{30, -30}));
}

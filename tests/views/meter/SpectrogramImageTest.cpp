/*
 * Checks how spectrogram levels become pixels: the palette, the level range, whole-image building,
 * the ring-buffer raster, the frequency scale and the hover readout. SpectrogramImage is tested as
 * pure functions. SpectrogramRaster follows a SpectrogramHistory: historyChanged tells it of each
 * change, and update brings it up to date before its image, head and range are read.
 * SpectrogramView::levelAt maps a point in a given size back to a history cell, and pixels are
 * compared as raw 32-bit words.
 */
#include <cstring>
#include <optional>
#include <vector>

#include <QLocale>

#include <gtest/gtest.h>

#include "MeterFeed.h"
#include "meter/SpectrogramHistory.h"
#include "views/meter/spectrum/SpectrogramImage.h"
#include "views/meter/spectrum/SpectrogramRaster.h"
#include "views/meter/spectrum/SpectrogramView.h"

using namespace viruro;
using viruro::test::at;

namespace {

struct Rgba {
    int red, green, blue, alpha;
    bool operator==(const Rgba&) const = default;
};

// The bytes of a pixel as they lie in memory.
Rgba bytes(std::uint32_t pixel)
{
    // Copying the 32-bit word into bytes gives memory order regardless of endianness, which is
    // channel order for the RGBA8888 images below.
    unsigned char b[4];
    std::memcpy(b, &pixel, 4);
    return {b[0], b[1], b[2], b[3]};
}

} // namespace

TEST(SpectrogramImage, PaletteFadesInAlongTheRamp)
{
    const auto light = SpectrogramImage::palette(false);
    const auto dark = SpectrogramImage::palette(true);
    EXPECT_EQ(bytes(light[0]), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(bytes(light[255]), (Rgba{0x0D, 0x36, 0x6B, 255}));
    EXPECT_EQ(bytes(dark[255]), (Rgba{0xCD, 0xE2, 0xFB, 255}));
    // Alpha climbs 5 per step: 25 gives 125, 50 gives 250, and 51 gives 255, opaque from there on.
    EXPECT_EQ(bytes(light[51]).alpha, 255); // opaque from a fifth of the way up
    EXPECT_EQ(bytes(light[50]).alpha, 250);
    EXPECT_EQ(bytes(light[25]).alpha, 125);
    // Premultiplied: no channel above alpha.
    for (auto pixel : light) {
        const Rgba c = bytes(pixel);
        EXPECT_LE(std::max({c.red, c.green, c.blue}), c.alpha);
    }
}

TEST(SpectrogramImage, RangeSpansSixtyDecibelsAboveTheLoudestCell)
{
    const struct {
        std::optional<float> maximum;
        ClosedRange<float> range;
    } cases[] = {{std::nullopt, {0, 60}}, {87, {30, 90}}, {40, {-10, 50}}, {97, {40, 100}}, {-20, {-10, 50}}};
    for (const auto& c : cases)
        EXPECT_EQ(SpectrogramImage::range(c.maximum), c.range) << c.maximum.value_or(-1);
}

TEST(SpectrogramImage, ImagePutsRowZeroAtTheBottomAndLeavesQuietCellsClear)
{
    const auto palette = SpectrogramImage::palette(false);
    const ClosedRange<float> range{30, 90};
    // Column 0: bottom of the range, 6 dB above it, the top, above the top; column 1 empty.
    const std::vector<std::vector<std::optional<float>>> cells{{30.0f, 36.0f, 90.0f, 120.0f}, {}};
    auto image = SpectrogramImage::make(2, 4, palette, range, [&](int column, int row) -> std::optional<float> {
        return column < static_cast<int>(cells.size()) && row < static_cast<int>(cells[column].size())
            ? cells[column][row]
            : std::nullopt;
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(image->width(), 2);
    ASSERT_EQ(image->height(), 4);
    auto pixel = [&](int x, int y) { return reinterpret_cast<const std::uint32_t*>(image->constScanLine(y))[x]; };
    EXPECT_EQ(pixel(0, 3), 0u);           // row 0 at the bottom: exactly at the bottom, clear
    // 36 dB is a tenth of the way up the 60 dB range, which lands on palette index 25; 90 and the
    // clamped 120 both take the last entry.
    EXPECT_EQ(pixel(0, 2), palette[25]); // 6 dB above the bottom
    EXPECT_EQ(pixel(0, 1), palette[255]);
    EXPECT_EQ(pixel(0, 0), palette[255]);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(pixel(1, y), 0u);

    auto none = [](int, int) -> std::optional<float> { return 50.0f; };
    EXPECT_FALSE(SpectrogramImage::make(0, 240, palette, range, none));
    EXPECT_FALSE(SpectrogramImage::make(610, 0, palette, range, none));
}

TEST(SpectrogramRaster, KeepsEachRingColumnOnItsOwnPixelRowAndRedrawsWhatChanged)
{
    const auto palette = SpectrogramImage::palette(false);
    // Two values per column and three columns: the raster image is 2 wide and 3 tall, with each
    // ring column on its own pixel row.
    SpectrogramHistory history(2, 3);
    SpectrogramRaster raster;
    auto append = [&](double level, double seconds) {
        history.append(std::vector<double>{level, level + 10}, at(seconds));
        raster.historyChanged(history);
    };
    // The pixel row of a physical column, as the range at the time maps it.
    auto expected = [&](double level) {
        std::vector<float> cells{static_cast<float>(level), static_cast<float>(level + 10)};
        std::vector<std::uint32_t> pixels(2);
        SpectrogramImage::mapColumn(cells.data(), 2, pixels.data(), palette, *raster.range());
        return pixels;
    };
    auto row = [&](int physical) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(raster.image().constScanLine(physical));
        return std::vector<std::uint32_t>(line, line + 2);
    };
    const std::vector<std::uint32_t> clear{0, 0};

    append(40, 0);
    append(45, 0.1);
    raster.update(history, palette);
    ASSERT_EQ(raster.image().size(), QSize(2, 3));
    EXPECT_EQ(raster.head(), 2);
    EXPECT_EQ(*raster.range(), (ClosedRange<float>{0, 60})); // loudest 55
    EXPECT_EQ(row(0), expected(40));
    EXPECT_EQ(row(1), expected(45));
    EXPECT_EQ(row(2), clear);

    // Wrapping over the oldest column; a louder one moves the range and redraws them all.
    append(46, 0.2);
    append(70, 0.3);
    raster.update(history, palette);
    // The fourth append wraps onto row 0, so head, the next row to be written, is 1 where it was 2
    // after two appends.
    EXPECT_EQ(raster.head(), 1);
    // The loudest cell is now 80, which moves the range, so rows 1 and 2 are redrawn under it too;
    // expected() maps with the current range to check that.
    EXPECT_EQ(*raster.range(), (ClosedRange<float>{30, 90}));
    EXPECT_EQ(row(0), expected(70));
    EXPECT_EQ(row(1), expected(45));
    EXPECT_EQ(row(2), expected(46));

    // Emptied and refilled with a spectrum of an old date in an old place: drawn afresh.
    history.removeAll();
    // Told of the emptied history, the raster drops its rows: the refill at 0.3 lands on row 0
    // again, and rows 1 and 2 come back clear.
    raster.historyChanged(history);
    append(71, 0.3);
    raster.update(history, palette);
    EXPECT_EQ(row(0), expected(71));
    EXPECT_EQ(row(1), clear);
    EXPECT_EQ(row(2), clear);
}

TEST(SpectrogramImage, FrequencyPositionOnTheFineBandTable)
{
    EXPECT_NEAR(SpectrogramImage::fraction(1000), 136.0 / 240, 1e-12);
    EXPECT_NEAR(SpectrogramImage::frequency(0), 1000 * std::exp2(-136.0 / 24), 1e-9);
    // 1 kHz sits at position 136 of 240 fine bands at 24 per octave. The top is therefore 1000 ×
    // 2^(104/24), about 20159 Hz, and the bottom 1000 × 2^(−136/24), about 19.7 Hz.
    EXPECT_NEAR(SpectrogramImage::frequency(1), 20159, 1);
    EXPECT_NEAR(SpectrogramImage::frequency(0), 19.7, 0.05);
    EXPECT_NEAR(SpectrogramImage::fraction(SpectrogramImage::frequency(0.3)), 0.3, 1e-12);
}

TEST(SpectrogramView, HoveredLevelReadsTheFilledColumnsAtTheRight)
{
    SpectrogramHistory history(240, 610);
    std::vector<double> column(240);
    for (int c = 0; c < 100; ++c) {
        for (int row = 0; row < 240; ++row)
            column[static_cast<std::size_t>(row)] = c + row / 1000.0;
        history.append(column, at(c * 0.1));
    }
    const QSizeF size(610, 240);
    // Image column 510 is the oldest filled column; row 0 is at the bottom.
    EXPECT_NEAR(*SpectrogramView::levelAt(history, {510.5, 239.5}, size), 0.0, 1e-4);
    EXPECT_NEAR(*SpectrogramView::levelAt(history, {609.5, 0.5}, size), 99.239, 1e-3);
    EXPECT_EQ(SpectrogramView::levelAt(history, {509.5, 100}, size), std::nullopt);
    EXPECT_EQ(SpectrogramView::levelAt(history, {600, 0}, size), std::nullopt); // the very top: no row
    EXPECT_EQ(SpectrogramView::levelAt(history, {600, 100}, {0, 240}), std::nullopt);

    const QLocale german(QLocale::German, QLocale::Germany);
    // The level takes the locale's decimal comma, while the frequency keeps its point.
    EXPECT_EQ(SpectrogramView::cursorText(1000, 72.04, german), "1.00 kHz \u00B7 72,0 dB");
    EXPECT_EQ(SpectrogramView::cursorText(63, std::nullopt, german), "63.0 Hz");
}

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <QImage>

#include "views/common/chart/ClosedRange.h"

namespace viruro {

// The spectrogram's colours, level range and image, shared by the spectrum panel and the
// recordings overview. Cells map through a 256-entry palette of premultiplied pixels
// (red in the low byte, so the bytes in memory run red, green, blue, alpha).
namespace SpectrogramImage {

using Palette = std::array<std::uint32_t, 256>;

// A five-stop blue ramp fading in from transparent over the first fifth; pale to deep
// blue in the light appearance, the reverse in the dark one.
Palette palette(bool dark);

// 60 dB whose top is a multiple of 10 at least 3 dB above the loudest cell and never
// below 50 dB; without cells the top is 60.
ClosedRange<float> range(std::optional<float> maximum);

// The palette index of a level: 0 (transparent) at or below the bottom, 255 at or above
// the top. Entry 0 of every palette is transparent, so a quiet cell may be written as
// index 0 or left alone alike.
inline int paletteIndex(float level, const ClosedRange<float>& range)
{
    const float span = range.upper - range.lower > 1.0f ? range.upper - range.lower : 1.0f;
    // Written as selects (a level that is not a number lands on 0), so the per-cell loop
    // has no branch.
    float share = (level - range.lower) / span;
    share = share > 0.0f ? share : 0.0f;
    share = share < 1.0f ? share : 1.0f;
    return static_cast<int>(share * 255.0f);
}

// An image of columns × rows pixels: column 0 at the left, row 0 (the lowest frequency)
// at the bottom; `level(column, row)` gives a cell's level or nothing for an empty cell.
// No image without columns or rows.
template <typename LevelFunction>
std::optional<QImage> make(int columns, int rows, const Palette& palette, const ClosedRange<float>& range,
    LevelFunction&& level);
// The same into `image`, whose storage is kept when it already has the size; false (and a
// null image) without columns or rows.
template <typename LevelFunction>
bool draw(QImage& image, int columns, int rows, const Palette& palette, const ClosedRange<float>& range,
    LevelFunction&& level);
// The pixels of one column of cells, lowest row first, written to `pixels`.
void mapColumn(const float* cells, int rows, std::uint32_t* pixels, const Palette& palette,
    const ClosedRange<float>& range);

// The height of a frequency above the bottom as a fraction of the whole, on the
// twenty-fourth-octave band table; and back.
double fraction(double frequency);
double frequency(double fraction);

// Makes `image` a transparent image of the given size in the pixel format the palette is
// made for, reusing its storage when it can; false when there is no such image.
bool clear(QImage& image, int columns, int rows);

} // namespace SpectrogramImage

template <typename LevelFunction>
std::optional<QImage> SpectrogramImage::make(int columns, int rows, const Palette& palette,
    const ClosedRange<float>& range, LevelFunction&& level)
{
    QImage image;
    if (!draw(image, columns, rows, palette, range, std::forward<LevelFunction>(level)))
        return std::nullopt;
    return image;
}

template <typename LevelFunction>
bool SpectrogramImage::draw(QImage& image, int columns, int rows, const Palette& palette,
    const ClosedRange<float>& range, LevelFunction&& level)
{
    if (!clear(image, columns, rows))
        return false;
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    const auto stride = static_cast<std::size_t>(image.bytesPerLine() / 4);
    // In strips of a few columns, so that both a source storing columns and the image
    // storing rows are walked through memory in order.
    constexpr int strip = 16;
    for (int first = 0; first < columns; first += strip) {
        const int last = first + strip < columns ? first + strip : columns;
        for (int row = 0; row < rows; ++row) {
            // Row 0 lands in the bottom pixel row.
            std::uint32_t* line = pixels + static_cast<std::size_t>(rows - 1 - row) * stride;
            for (int column = first; column < last; ++column) {
                const std::optional<float> value = level(column, row);
                if (!value)
                    continue;
                line[column] = palette[static_cast<std::size_t>(paletteIndex(*value, range))];
            }
        }
    }
    return true;
}

} // namespace viruro

/*
 * Provides the spectrogram's building blocks. palette turns 256 levels into premultiplied pixels,
 * range picks a 60 dB window, fraction and frequency convert between height and frequency, and
 * clear prepares the image. draw calls clear and then fills the cells through paletteIndex and the
 * palette.
 */
#include "views/meter/spectrum/SpectrogramImage.h"

#include <algorithm>
#include <cmath>

#include <QColorSpace>

namespace viruro::SpectrogramImage {

namespace {

constexpr std::array<std::uint32_t, 5> lightRamp{0xCDE2FB, 0x86B6EF, 0x3987E5, 0x1C5CAB, 0x0D366B};
// The dark ramp uses the light ramp's stops in reverse order.
constexpr std::array<std::uint32_t, 5> darkRamp{0x0D366B, 0x1C5CAB, 0x3987E5, 0x86B6EF, 0xCDE2FB};

// The number of twenty-fourth-octave bands and the index of the band whose lower edge is 1 kHz.
constexpr double bandCount = 240;
constexpr double kilohertzBand = 136;

} // namespace

Palette palette(bool dark)
{
    const auto& ramp = dark ? darkRamp : lightRamp;
    const int stops = static_cast<int>(ramp.size());
    Palette result{};
    // Each index is spread over the four gaps between the five stops. For example, i = 128 gives t
    // ≈ 0.502 and position ≈ 2.008, so k = 2 and f ≈ 0.008, with full alpha.
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        const double position = t * (stops - 1);
        // Capping k at stops − 2 makes i = 255 (position 4) use the last pair with f = 1, instead
        // of reading past the ramp.
        const int k = std::min(stops - 2, static_cast<int>(position));
        const double f = position - k;
        // Alpha rises from 0 at index 0 to 1 at t = 0.2 (index 51), so entry 0 is fully
        // transparent.
        const double alpha = std::min(5 * t, 1.0);
        auto channel = [&](int shift) {
            const double low = (ramp[static_cast<std::size_t>(k)] >> shift) & 0xFF;
            const double high = (ramp[static_cast<std::size_t>(k + 1)] >> shift) & 0xFF;
            // Each channel is multiplied by alpha here, which gives the premultiplied form the
            // image format needs.
            return static_cast<std::uint32_t>(alpha * (low + f * (high - low)));
        };
        const std::uint32_t red = channel(16);
        const std::uint32_t green = channel(8);
        const std::uint32_t blue = channel(0);
        const auto a = static_cast<std::uint32_t>(alpha * 255);
        result[static_cast<std::size_t>(i)] = red | (green << 8) | (blue << 16) | (a << 24);
    }
    return result;
}

ClosedRange<float> range(std::optional<float> maximum)
{
    // For example, a maximum of 47 gives m = 50, top 50 and the range −10 to 50. A maximum of 58
    // gives m = 61, top 70 and the range 10 to 70. A missing or non-finite maximum gives m = 53,
    // top 60 and the range 0 to 60.
    const float m = maximum && std::isfinite(*maximum) ? *maximum + 3.0f : 53.0f;
    const float top = std::max(std::ceil(m / 10.0f) * 10.0f, 50.0f);
    return {top - 60.0f, top};
}

double fraction(double frequency)
{
    // There are 24 bands per octave, so 1 kHz maps to 136/240 ≈ 0.567 and 2 kHz to 160/240 ≈
    // 0.667. frequency() inverts this exactly.
    return (24 * std::log2(frequency / 1000) + kilohertzBand) / bandCount;
}

double frequency(double fraction)
{
    return 1000 * std::exp2((fraction * bandCount - kilohertzBand) / 24);
}

bool clear(QImage& image, int columns, int rows)
{
    if (columns < 1 || rows < 1) {
        image = QImage();
        return false;
    }
    // The storage is rebuilt only when the size or format differs. An allocation that fails leaves
    // a null image and returns false.
    if (image.width() != columns || image.height() != rows || image.format() != QImage::Format_RGBA8888_Premultiplied) {
        image = QImage(columns, rows, QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull())
            return false;
        image.setColorSpace(QColorSpace::SRgb);
    }
    image.fill(0);
    return true;
}

void mapColumn(const float* cells, int rows, std::uint32_t* pixels, const Palette& palette,
    const ClosedRange<float>& range)
{
    // The pixels are written in the order the cells come, with no flip, so the caller picks the
    // direction. Every cell is written, and quiet ones become index 0.
    for (int row = 0; row < rows; ++row)
        pixels[row] = palette[static_cast<std::size_t>(paletteIndex(cells[row], range))];
}

} // namespace viruro::SpectrogramImage

/*
 * Turns colour roles into concrete colours for a palette. For the status hues used as text, it
 * looks for the least darkening or lightening that reaches 4.5:1 contrast against every given
 * background. luminance and contrast follow the relative-luminance and contrast-ratio formulas of
 * the web accessibility guidelines. readable uses them through mixed and a bisection. The
 * level-range mappings at the end choose roles, not colours.
 */
#include "views/common/DisplayColors.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QPalette>

namespace viruro {

namespace DisplayColors {

namespace {

double luminance(const QColor& color)
{
    // Undoes the sRGB curve for a channel in 0–1: linear up to 0.04045, a 2.4 power above, so 0.5
    // becomes about 0.214.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // Alpha is not read, so a translucent colour counts as its opaque RGB.
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// `color` mixed toward black or white: the hue stays, only the shade moves.
QColor mixed(const QColor& color, const QColor& toward, double share)
{
    // share 0 keeps the channel and 1 reaches `toward`; 255 toward 0 at 0.25 gives lround(191.25)
    // = 191. The result is opaque.
    const auto channel
        = [share](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * share)); };
    return QColor(channel(color.red(), toward.red()), channel(color.green(), toward.green()),
        channel(color.blue(), toward.blue()));
}

QColor readable(const QColor& color, std::span<const QColor> backgrounds)
{
    const QColor opaque = color.toRgb();
    const auto reads = [&](const QColor& candidate) {
        return std::all_of(backgrounds.begin(), backgrounds.end(),
            [&](const QColor& background) { return contrast(candidate, background) >= textContrast; });
    };
    // With no backgrounds, or when the colour already reads on all of them, it comes back
    // unchanged apart from losing any alpha.
    if (backgrounds.empty() || reads(opaque))
        return QColor(opaque.red(), opaque.green(), opaque.blue());
    // Away from the backgrounds: darker on light ones, lighter on dark ones.
    double around = 0;
    // The mean luminance of the backgrounds sets the direction: brighter than the colour mixes
    // toward black, otherwise toward white.
    for (const QColor& background : backgrounds)
        around += luminance(background) / static_cast<double>(backgrounds.size());
    const QColor toward = around > luminance(opaque) ? QColor(Qt::black) : QColor(Qt::white);
    // The least mix that reads; contrast grows steadily with the share.
    double low = 0;
    double high = 1;
    // Sixteen halvings narrow the share to within 1/65536. high only moves to shares that read, so
    // if none does the result is pure black or white.
    for (int step = 0; step < 16; ++step) {
        const double middle = (low + high) / 2;
        if (reads(mixed(opaque, toward, middle)))
            high = middle;
        else
            low = middle;
    }
    return mixed(opaque, toward, high);
}

} // namespace

bool isStatus(ColorRole role)
{
    return role == ColorRole::orange || role == ColorRole::red || role == ColorRole::green || role == ColorRole::yellow;
}

bool isDark(const QPalette& palette)
{
    // Equal lightness of window and text counts as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor color(ColorRole role, const QPalette& palette)
{
    const bool dark = isDark(palette);
    // Foreground roles take the window text colour with its alpha replaced, not multiplied.
    auto foreground = [&](double opacity) {
        QColor text = palette.color(QPalette::WindowText);
        text.setAlphaF(static_cast<float>(opacity));
        return text;
    };
    switch (role) {
    case ColorRole::primary:
        return foreground(0.85);
    case ColorRole::secondary:
        // Readable as body text (4.5:1) on the window and on lists, light or dark.
        return foreground(0.6);
    case ColorRole::tertiary:
        return foreground(0.26);
    case ColorRole::quaternary:
        return foreground(0.1);
    case ColorRole::accent:
        return palette.color(QPalette::Highlight);
    case ColorRole::orange:
        // The status hues are fixed colours; the palette only chooses between the dark and the
        // light one.
        return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
    case ColorRole::red:
        return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
    case ColorRole::green:
        return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59);
    case ColorRole::yellow:
        return dark ? QColor(0xFF, 0xD6, 0x0A) : QColor(0xFF, 0xCC, 0x00);
    }
    // Reached only with a value outside the enumerators, which falls back to primary.
    return foreground(0.85);
}

QColor color(ColorRole role, const QPalette& palette, double opacity)
{
    QColor result = color(role, palette);
    // The role's own alpha is multiplied, so secondary at opacity 0.5 ends at 0.6 × 0.5 = 0.3.
    result.setAlphaF(static_cast<float>(result.alphaF() * opacity));
    return result;
}

double contrast(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    // The 0.05 added to each side keeps the ratio finite for black: black on white gives 1.05 /
    // 0.05 = 21, and equal colours give 1.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor textColor(ColorRole role, const QPalette& palette)
{
    // Window is the window background and Base the background of lists.
    const std::array backgrounds{palette.color(QPalette::Window), palette.color(QPalette::Base)};
    return textColor(role, palette, backgrounds);
}

QColor textColor(ColorRole role, const QPalette& palette, std::span<const QColor> backgrounds)
{
    const QColor plain = color(role, palette);
    // Only the four status roles are shaded; the others come back as color() gives them.
    return isStatus(role) ? readable(plain, backgrounds) : plain;
}

} // namespace DisplayColors

ColorRole numberColor(LevelRange range)
{
    switch (range) {
    case LevelRange::normal:
        return ColorRole::primary;
    case LevelRange::elevated:
        return ColorRole::orange;
    case LevelRange::high:
        return ColorRole::red;
    }
    // Reached only with a value outside the enumerators.
    return ColorRole::primary;
}

ColorRole indicatorColor(LevelRange range)
{
    switch (range) {
    case LevelRange::normal:
        return ColorRole::green;
    case LevelRange::elevated:
        return ColorRole::orange;
    case LevelRange::high:
        return ColorRole::red;
    }
    return ColorRole::green;
}

} // namespace viruro

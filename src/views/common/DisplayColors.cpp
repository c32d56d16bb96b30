#include "views/common/DisplayColors.h"

#include <QPalette>

namespace viruro {

namespace DisplayColors {

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor color(ColorRole role, const QPalette& palette)
{
    const bool dark = isDark(palette);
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
        return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
    case ColorRole::red:
        return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
    case ColorRole::green:
        return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59);
    case ColorRole::yellow:
        return dark ? QColor(0xFF, 0xD6, 0x0A) : QColor(0xFF, 0xCC, 0x00);
    }
    return foreground(0.85);
}

QColor color(ColorRole role, const QPalette& palette, double opacity)
{
    QColor result = color(role, palette);
    result.setAlphaF(static_cast<float>(result.alphaF() * opacity));
    return result;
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

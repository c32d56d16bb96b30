#pragma once

#include <QColor>

#include "measurement/LevelRange.h"

class QPalette;

namespace viruro {

// The colours the displays are drawn with, by role. Foreground levels are the palette's
// text colour at decreasing opacities; the accent is the palette's highlight; orange, red,
// green and yellow are the system-like hues of the light or dark appearance.
enum class ColorRole { primary, secondary, tertiary, quaternary, accent, orange, red, green, yellow };

namespace DisplayColors {

// Whether the palette is a dark appearance (light text on a dark window).
bool isDark(const QPalette& palette);

QColor color(ColorRole role, const QPalette& palette);
// The role's colour with its alpha multiplied by `opacity`.
QColor color(ColorRole role, const QPalette& palette, double opacity);

} // namespace DisplayColors

// The colour of a level's numbers: primary, orange or red.
ColorRole numberColor(LevelRange range);
// The colour of a level's status dot: green, orange or red.
ColorRole indicatorColor(LevelRange range);

} // namespace viruro

#pragma once

#include <span>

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

// What small text needs against its background to be read, as the web's accessibility
// guidelines put it.
inline constexpr double textContrast = 4.5;

// The contrast between two opaque colours as those guidelines measure it, from 1 (none) to 21.
double contrast(const QColor& a, const QColor& b);

// Whether `role` is one of the status hues (orange, red, green, yellow), whose shade for text
// depends on what the text stands on.
bool isStatus(ColorRole role);

// The role's colour for small text on the palette's window and lists. The status hues
// (orange, red, green, yellow) are made for dots and fills and are too faint as text, so
// they take a shade of their hue that reads on both: darker in a light appearance, lighter in
// a dark one, and no further than it takes. The other roles are as color() gives them.
QColor textColor(ColorRole role, const QPalette& palette);
// The same for text on each of `backgrounds`, such as the face a style paints a button with.
QColor textColor(ColorRole role, const QPalette& palette, std::span<const QColor> backgrounds);

} // namespace DisplayColors

// The colour of a level's numbers: primary, orange or red.
ColorRole numberColor(LevelRange range);
// The colour of a level's status dot: green, orange or red.
ColorRole indicatorColor(LevelRange range);

} // namespace viruro

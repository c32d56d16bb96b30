#pragma once

#include <QFont>

namespace viruro {

// The text styles the displays name, in logical pixels (the points of the layout).
enum class TextStyle { title2, title3, body, callout, subheadline, caption, caption2 };

namespace Typography {

// The system font at `size` logical pixels with `weight`.
QFont font(double size, QFont::Weight weight = QFont::Normal);
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
double size(TextStyle style);

} // namespace Typography
} // namespace viruro

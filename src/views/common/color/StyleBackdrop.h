#pragma once

#include <vector>

#include <QColor>

class QAbstractButton;
class QAbstractItemView;
class QPalette;

// What the style paints behind a text of ours, read from its own painting in `palette`, so a
// status hue can take the shade of it that reads there (DisplayColors::textColor).
namespace viruro::StyleBackdrop {

// The face of a push button at rest, under the pointer and pressed: Fusion shades a push
// button lighter than the palette's button colour, and in a gradient. A flat button shows the
// window behind it until it is pressed.
std::vector<QColor> buttonFace(const QAbstractButton& button, const QPalette& palette);

// An unselected row of `view`: the list's ground and, on the current row while the view has
// the keyboard's focus, the tint of the focus frame over it. Any row may become the current
// one, so a row's text reads on both.
std::vector<QColor> rows(const QAbstractItemView& view, const QPalette& palette);

} // namespace viruro::StyleBackdrop

#pragma once

#include <functional>
#include <vector>

#include <QColor>

#include "views/common/DisplayColors.h"

class QEvent;
class QPalette;
class QWidget;

namespace viruro::RoleColor {

// The colours a text stands on, for a palette around it (see StyleBackdrop).
using Backdrop = std::function<std::vector<QColor>(const QPalette&)>;

// Draws `widget`'s text (its window-text role) in the colour of `role` for text (a status
// hue in the shade that reads on what it stands on: the `backdrop`, or else windows and
// lists), or in the selection's text colour while `selected`. Each colour group gets the
// colour worked out from the same group of the palette around the widget, so a text made
// while its panel was disabled shows its role once the panel is enabled again.
void apply(QWidget& widget, ColorRole role, bool selected = false, const Backdrop& backdrop = {});

// Whether `event` may have changed the palette around a widget, so its colour is worked
// out again.
bool changesSurroundings(const QEvent& event);

} // namespace viruro::RoleColor

#pragma once

#include "views/common/DisplayColors.h"

class QAbstractButton;

namespace viruro {

// Draws a button's text in the colour of `role`, in the shade of it that reads on the face the
// style paints the button with (at rest, under the pointer, pressed), in the appearance shown.
// Only while the button can act: disabled, it greys out like every other button.
void tintButtonText(QAbstractButton& button, ColorRole role);

} // namespace viruro

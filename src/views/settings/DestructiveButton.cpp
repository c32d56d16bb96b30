/*
 * Tints the button's text with the red colour role through tintButtonText.
 */
#include "views/settings/DestructiveButton.h"

#include "views/common/color/ButtonTint.h"

namespace viruro {

void markDestructive(QAbstractButton& button)
{
    tintButtonText(button, ColorRole::red);
}

} // namespace viruro

#pragma once

class QAbstractButton;

namespace viruro {

// Gives a button that deletes or resets something red text, only while it can act:
// disabled, it greys out like every other button.
void markDestructive(QAbstractButton& button);

} // namespace viruro

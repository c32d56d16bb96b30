#include "views/settings/DestructiveButton.h"

#include <QAbstractButton>
#include <QPalette>

#include "views/common/DisplayColors.h"

namespace viruro {

void markDestructive(QAbstractButton& button)
{
    QPalette destructive = button.palette();
    const QColor red = DisplayColors::color(ColorRole::red, destructive);
    destructive.setColor(QPalette::Active, QPalette::ButtonText, red);
    destructive.setColor(QPalette::Inactive, QPalette::ButtonText, red);
    button.setPalette(destructive);
}

} // namespace viruro

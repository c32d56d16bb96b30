#include "views/common/color/RoleColor.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace viruro::RoleColor {

namespace {

QColor textShade(ColorRole role, const QPalette& around, const Backdrop& backdrop)
{
    // Only a status hue's shade depends on what it stands on; the others need no painting.
    if (backdrop && DisplayColors::isStatus(role))
        return DisplayColors::textColor(role, around, backdrop(around));
    return DisplayColors::textColor(role, around);
}

} // namespace

void apply(QWidget& widget, ColorRole role, bool selected, const Backdrop& backdrop)
{
    // Drawn in the colour set here also where the surroundings would pick another role
    // (in a list, a label would take the list's text colour).
    widget.setForegroundRole(QPalette::WindowText);
    // From the surroundings' palette, not from our own, which already carries the last colour.
    QPalette around = widget.parentWidget() ? widget.parentWidget()->palette() : QApplication::palette(&widget);
    QPalette own = widget.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        around.setCurrentColorGroup(group);
        own.setColor(group, QPalette::WindowText,
            selected ? around.color(QPalette::HighlightedText) : textShade(role, around, backdrop));
    }
    widget.setPalette(own);
}

bool changesSurroundings(const QEvent& event)
{
    return event.type() == QEvent::PaletteChange || event.type() == QEvent::ApplicationPaletteChange
        || event.type() == QEvent::ParentChange;
}

} // namespace viruro::RoleColor

/*
 * Builds a panel caption: a label in the demi-bold size-11 font, its letters spaced 1.4 pixels
 * apart, in the tertiary colour.
 */
#include "views/common/PanelCaption.h"

#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"

namespace viruro::PanelCaption {

RoleLabel* make(const QString& title, QWidget* parent)
{
    QFont font = Typography::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    return new RoleLabel(title, font, ColorRole::tertiary, parent);
}

} // namespace viruro::PanelCaption

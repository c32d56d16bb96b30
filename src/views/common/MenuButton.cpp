/*
 * A tool button that opens its menu on press and paints the menu's down arrow after its text
 * itself. The style's own menu indicator is switched off, the panel is painted without text, the
 * label into the room left of the arrow, and the arrow into the space that arrowSpace reserves and
 * that sizeHint adds to the width.
 */
#include "views/common/MenuButton.h"

#include <algorithm>

#include <QFontMetrics>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace viruro {

MenuButton::MenuButton(QWidget* parent) : QToolButton(parent)
{
    // InstantPopup opens the menu on any press of the button, with no separate arrow part to
    // click.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

int MenuButton::arrowSize() const
{
    // Half a line of the font, but at least 7 pixels: a 16-pixel line gives an 8-pixel arrow.
    return std::max(7, QFontMetrics(font()).height() / 2);
}

int MenuButton::arrowSpace() const
{
    // Four pixels of gap stand between the text and the arrow.
    return arrowSize() + 4;
}

QSize MenuButton::sizeHint() const
{
    return QToolButton::sizeHint() + QSize(arrowSpace(), 0);
}

QSize MenuButton::minimumSizeHint() const
{
    // Never narrower than its full width, so the arrow never comes to lie over the text.
    return sizeHint();
}

void MenuButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Without HasMenu the style does not draw its own arrow in the button's corner.
    option.features &= ~QStyleOptionToolButton::HasMenu;

    QStyleOptionToolButton panel = option;
    // The panel is drawn without text so the label can be drawn into a narrower box of its own.
    panel.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, panel);

    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    const QRect inside = rect().adjusted(frame, frame, -frame, -frame);
    QStyleOptionToolButton label = option;
    label.rect = inside.adjusted(0, 0, -arrowSpace(), 0);
    painter.drawControl(QStyle::CE_ToolButtonLabel, label);

    QStyleOption arrow = option;
    const int size = arrowSize();
    // The arrow's square starts just past the label's box and is centred on the inner height.
    arrow.rect = QRect(label.rect.right() + 1, inside.center().y() - size / 2 + 1, size, size);
    arrow.rect = QStyle::visualRect(layoutDirection(), rect(), arrow.rect);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

} // namespace viruro

#include "views/common/LeadingButton.h"

#include <algorithm>

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace viruro {

namespace {

// The width of the symbol and the title side by side, as the style measures them when it lays
// out a button's label.
int labelWidth(const QStyleOptionButton& option)
{
    // The style's own gap between a button's symbol and its title.
    constexpr int iconSpacing = 4;
    int width = option.text.isEmpty()
        ? 0
        : option.fontMetrics.boundingRect(option.rect, Qt::AlignVCenter | Qt::TextShowMnemonic, option.text).width();
    if (!option.icon.isNull())
        width += option.iconSize.width() + (option.text.isEmpty() ? 0 : iconSpacing);
    return width;
}

} // namespace

LeadingButton::LeadingButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void LeadingButton::paintEvent(QPaintEvent*)
{
    // As the style paints a push button (face, label, focus frame), but for the label's box.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // The style centres the label in the box it is given: a box as wide as the label, at the
    // leading edge of the contents, puts it there. The box starts past half the style's
    // button margin, where the label of a button as wide as its label asks starts, so the
    // label keeps the distance from the frame that every other button's label keeps.
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) / 2;
    const QRect room = contents.adjusted(margin, 0, -margin, 0);
    const QRect leading(room.topLeft(), QSize(std::min(room.width(), labelWidth(option)), room.height()));
    QStyleOptionButton label = option;
    label.rect = QStyle::visualRect(option.direction, room, leading);
    painter.drawControl(QStyle::CE_PushButtonLabel, label);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace viruro

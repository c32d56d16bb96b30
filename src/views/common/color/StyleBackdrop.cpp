#include "views/common/color/StyleBackdrop.h"

#include <algorithm>
#include <functional>

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

namespace viruro::StyleBackdrop {

namespace {

// Adds to `colors`, once each, the colours down the middle of what `paint` leaves on a
// picture of `size` filled with `ground`, past `inset` rows at the top and the bottom (an
// outline and the line of light inside it, where no text goes).
void addPainted(std::vector<QColor>& colors, QSize size, const QColor& ground, int inset,
    const std::function<void(QPainter&)>& paint)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(ground);
    QPainter painter(&picture);
    paint(painter);
    painter.end();
    for (int y = inset; y < picture.height() - inset; ++y) {
        const QColor pixel = picture.pixelColor(picture.width() / 2, y);
        if (std::find(colors.begin(), colors.end(), pixel) == colors.end())
            colors.push_back(pixel);
    }
}

} // namespace

std::vector<QColor> buttonFace(const QAbstractButton& button, const QPalette& palette)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.palette = palette;
    option.rect = QRect(QPoint(0, 0), button.sizeHint().expandedTo(QSize(24, 16)));
    if (const auto* push = qobject_cast<const QPushButton*>(&button); push != nullptr && push->isFlat())
        option.features |= QStyleOptionButton::Flat;
    std::vector<QColor> colors;
    using State = QStyle::State;
    for (const State state : {State(QStyle::State_Raised), QStyle::State_Raised | QStyle::State_MouseOver,
             QStyle::State_Sunken | QStyle::State_MouseOver}) {
        option.state = state | QStyle::State_Enabled;
        addPainted(colors, option.rect.size(), palette.color(QPalette::Window), 3, [&](QPainter& painter) {
            button.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &button);
        });
    }
    return colors;
}

std::vector<QColor> rows(const QAbstractItemView& view, const QPalette& palette)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.palette = palette;
    // Fusion shades its focus frame from top to bottom: a row of two lines of text shows the
    // whole of the shading.
    option.rect = QRect(0, 0, 96, 48);
    // As the view lays out its rows: without it the focus frame hugs an item's text.
    option.showDecorationSelected = view.style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, &view);
    std::vector<QColor> colors;
    using State = QStyle::State;
    for (const State focus : {State(QStyle::State_None), QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange}) {
        option.state = focus | QStyle::State_Enabled;
        if (palette.currentColorGroup() != QPalette::Inactive)
            option.state |= QStyle::State_Active;
        addPainted(colors, option.rect.size(), palette.color(view.viewport()->backgroundRole()), 1,
            [&](QPainter& painter) { view.style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, &view); });
    }
    return colors;
}

} // namespace viruro::StyleBackdrop

#include "views/common/ButtonTint.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "views/common/RoleColor.h"

namespace viruro {

namespace {

// Follows the appearance: the colour is worked out again whenever the palette around changes.
class ButtonTint final : public QObject {
public:
    ButtonTint(QAbstractButton& button, ColorRole role) : QObject(&button), button_(button), role_(role)
    {
        apply();
        button.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!applying_ && RoleColor::changesSurroundings(*event))
            apply();
        return false;
    }

private:
    void apply()
    {
        applying_ = true;
        QPalette around = button_.parentWidget() ? button_.parentWidget()->palette() : QApplication::palette(&button_);
        QPalette tinted = button_.palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            around.setCurrentColorGroup(group);
            tinted.setColor(group, QPalette::ButtonText, DisplayColors::textColor(role_, around, faceColors(around)));
        }
        button_.setPalette(tinted);
        applying_ = false;
    }

    // The colours of the face, read from the style's own painting of it: Fusion shades a
    // push button lighter than the palette's button colour, and in a gradient. A flat button
    // shows the window behind it until it is pressed.
    std::vector<QColor> faceColors(const QPalette& palette) const
    {
        QStyleOptionButton option;
        option.initFrom(&button_);
        option.palette = palette;
        option.rect = QRect(QPoint(0, 0), button_.sizeHint().expandedTo(QSize(24, 16)));
        if (const auto* push = qobject_cast<const QPushButton*>(&button_); push != nullptr && push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        // Past the outline and the line of light inside it, where no text goes.
        constexpr int inset = 3;
        std::vector<QColor> colors;
        using State = QStyle::State;
        for (const State state : {State(QStyle::State_Raised), QStyle::State_Raised | QStyle::State_MouseOver,
                 QStyle::State_Sunken | QStyle::State_MouseOver}) {
            option.state = state | QStyle::State_Enabled;
            QImage face(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
            face.fill(palette.color(QPalette::Window));
            QPainter painter(&face);
            button_.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &button_);
            painter.end();
            for (int y = inset; y < face.height() - inset; ++y) {
                const QColor pixel = face.pixelColor(face.width() / 2, y);
                if (std::find(colors.begin(), colors.end(), pixel) == colors.end())
                    colors.push_back(pixel);
            }
        }
        return colors;
    }

    QAbstractButton& button_;
    ColorRole role_;
    bool applying_ = false;
};

} // namespace

void tintButtonText(QAbstractButton& button, ColorRole role)
{
    new ButtonTint(button, role);
}

} // namespace viruro

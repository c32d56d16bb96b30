/*
 * Keeps a button's text in a role's colour for as long as the button lives: tintButtonText makes a
 * helper parented to the button. The helper colours the text once at once, then again from its
 * event filter whenever the palette around the button may have changed.
 */
#include "views/common/color/ButtonTint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>

#include "views/common/color/RoleColor.h"
#include "views/common/color/StyleBackdrop.h"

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
        // Returning false lets every event still reach the button.
        return false;
    }

private:
    void apply()
    {
        // Set while recolouring, because setPalette sends the button a PaletteChange that the
        // filter would otherwise answer with another apply.
        applying_ = true;
        QPalette around = button_.parentWidget() ? button_.parentWidget()->palette() : QApplication::palette(&button_);
        QPalette tinted = button_.palette();
        // The disabled group is left as it is, so a disabled button greys out.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            around.setCurrentColorGroup(group);
            tinted.setColor(group, QPalette::ButtonText,
                DisplayColors::textColor(role_, around, StyleBackdrop::buttonFace(button_, around)));
        }
        button_.setPalette(tinted);
        applying_ = false;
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

#include "views/settings/DestructiveButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>

#include "views/common/DisplayColors.h"
#include "views/common/RoleColor.h"

namespace viruro {

namespace {

// Keeps the button's text in the red of the appearance shown.
class DestructiveTint final : public QObject {
public:
    explicit DestructiveTint(QAbstractButton& button) : QObject(&button), button_(button)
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
        QPalette destructive = button_.palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            around.setCurrentColorGroup(group);
            destructive.setColor(group, QPalette::ButtonText, DisplayColors::color(ColorRole::red, around));
        }
        button_.setPalette(destructive);
        applying_ = false;
    }

    QAbstractButton& button_;
    bool applying_ = false;
};

} // namespace

void markDestructive(QAbstractButton& button)
{
    new DestructiveTint(button);
}

} // namespace viruro

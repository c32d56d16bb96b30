#pragma once

#include <QLabel>

#include "views/common/DisplayColors.h"
#include "views/common/color/RoleColor.h"

namespace viruro {

// A label of plain text (never rich text: names come from outside) in a font and a
// colour role that follows the light or dark appearance.
class RoleLabel final : public QLabel {
public:
    RoleLabel(const QString& text, const QFont& font, ColorRole role, QWidget* parent = nullptr);
    // In the font it inherits.
    RoleLabel(const QString& text, ColorRole role, QWidget* parent = nullptr);
    explicit RoleLabel(ColorRole role, QWidget* parent = nullptr);

    ColorRole role() const { return role_; }
    void setRole(ColorRole role);
    // On a selected row the label takes the selection's text colour, whatever its role.
    void setSelected(bool selected);
    // What the label stands on where that is not the window or a list's ground.
    void setBackdrop(RoleColor::Backdrop backdrop);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    ColorRole role_;
    RoleColor::Backdrop backdrop_;
    bool selected_ = false;
    bool applying_ = false;
};

} // namespace viruro

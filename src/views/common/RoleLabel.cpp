/*
 * A plain-text label whose colour RoleColor::apply sets from its role, its selection and its
 * backdrop, and sets again whenever one of these changes or a change event alters what it stands
 * on.
 */
#include "views/common/RoleLabel.h"

#include <utility>

#include <QEvent>

namespace viruro {

RoleLabel::RoleLabel(const QString& text, const QFont& font, ColorRole role, QWidget* parent)
    : QLabel(parent), role_(role)
{
    // Plain text, so any markup in the text is shown as written.
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
    applyColor();
}

RoleLabel::RoleLabel(const QString& text, ColorRole role, QWidget* parent) : QLabel(parent), role_(role)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    applyColor();
}

RoleLabel::RoleLabel(ColorRole role, QWidget* parent) : RoleLabel(QString(), role, parent) {}

void RoleLabel::setRole(ColorRole role)
{
    // An unchanged role or selection skips applying the colour again.
    if (role == role_)
        return;
    role_ = role;
    applyColor();
}

void RoleLabel::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    applyColor();
}

void RoleLabel::setBackdrop(RoleColor::Backdrop backdrop)
{
    backdrop_ = std::move(backdrop);
    applyColor();
}

void RoleLabel::changeEvent(QEvent* event)
{
    // Change events sent while applyColor runs are let through without applying again, so applying
    // a colour cannot set off another application.
    if (RoleColor::changesSurroundings(*event) && !applying_)
        applyColor();
    QLabel::changeEvent(event);
}

void RoleLabel::applyColor()
{
    applying_ = true;
    RoleColor::apply(*this, role_, selected_, backdrop_);
    applying_ = false;
}

} // namespace viruro

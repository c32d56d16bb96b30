#include "views/common/RoleLabel.h"

#include <QApplication>
#include <QEvent>

namespace viruro {

RoleLabel::RoleLabel(const QString& text, const QFont& font, ColorRole role, QWidget* parent)
    : QLabel(parent), role_(role)
{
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

void RoleLabel::changeEvent(QEvent* event)
{
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange
            || event->type() == QEvent::ParentChange)
        && !applying_)
        applyColor();
    QLabel::changeEvent(event);
}

void RoleLabel::applyColor()
{
    // The role's colour is worked out from the surroundings' palette, not from our own,
    // which already carries the last colour.
    applying_ = true;
    // Drawn in the colour set here also where the surroundings would pick another role
    // (in a list, a label would take the list's text colour).
    setForegroundRole(QPalette::WindowText);
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    QPalette own = palette();
    own.setColor(QPalette::WindowText,
        selected_ ? base.color(QPalette::HighlightedText) : DisplayColors::color(role_, base));
    setPalette(own);
    applying_ = false;
}

} // namespace viruro

/*
 * A zero-sized plain-text label: announce sets the text and accessible name, posts an Alert event,
 * then emits announced.
 */
#include "views/common/AccessibleAnnouncer.h"

#include <QAccessible>

namespace viruro {

AccessibleAnnouncer::AccessibleAnnouncer(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFixedSize(0, 0);
}

void AccessibleAnnouncer::announce(const QString& text)
{
    setText(text);
    setAccessibleName(text);
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    emit announced(text);
}

} // namespace viruro

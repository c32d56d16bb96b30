#include "platform/LocalizedOrder.h"

#include <QCollator>
#include <QLocale>

namespace viruro::LocalizedOrder {

int compare(const QString& a, const QString& b)
{
    // Opening a collator is costly and a collator must not be shared between threads.
    thread_local const QCollator collator = [] {
        // Qt compares code points in the C locale and ignores the numeric mode there; the
        // root order of English serves a user without a locale instead.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator made(locale);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setNumericMode(true);
        return made;
    }();
    return collator.compare(a, b);
}

} // namespace viruro::LocalizedOrder

#include "platform/LocalizedOrder.h"

#include <algorithm>
#include <utility>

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

void sort(std::vector<std::string>& names)
{
    std::vector<std::pair<QString, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& name : names)
        keyed.emplace_back(QString::fromStdString(name), std::move(name));
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return compare(a.first, b.first) < 0; });
    names.clear();
    for (auto& [shown, name] : keyed)
        names.push_back(std::move(name));
}

} // namespace viruro::LocalizedOrder

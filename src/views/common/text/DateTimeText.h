#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "common/Date.h"

namespace viruro {

// Dates and times of day as the windows show them, in the user's locale and time zone.
namespace DateTimeText {

// The local date and time of `date`; invalid when it lies beyond what a QDateTime holds.
QDateTime local(Date date);

// Hour, minute and second, with the AM/PM marker where the locale uses one: "7:32:05 PM",
// "19:32:05".
QString timeOfDay(Date date, const QLocale& locale = QLocale());
// Abbreviated weekday, day, abbreviated month, hour and minute: "Mon, Dec 14, 7:30 PM".
QString weekdayAndTime(Date date, const QLocale& locale = QLocale());
// The complete date with a shortened time: "Monday, December 14, 2026, 7:30 PM".
QString dateAndShortTime(Date date, const QLocale& locale = QLocale());

} // namespace DateTimeText
} // namespace viruro

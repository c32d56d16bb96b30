#include "views/DurationText.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace viruro::DurationText {

namespace {

// Whole seconds beyond any show (a century) are held there, so every length fits.
constexpr double longest = 100.0 * 365 * 24 * 3600;

double bounded(double seconds)
{
    if (!(seconds > 0))
        return 0;
    return std::min(seconds, longest);
}

QString number(std::int64_t value, const QLocale& locale)
{
    return locale.toString(static_cast<qlonglong>(value));
}

QString withUnit(std::int64_t value, const char* one, const char* many, const QLocale& locale)
{
    return number(value, locale) + QLatin1Char(' ') + QLatin1String(value == 1 ? one : many);
}

} // namespace

QString minutesAndSeconds(double seconds, const QLocale& locale)
{
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const auto whole = static_cast<std::int64_t>(std::nearbyint(bounded(seconds)));
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return number(whole / 60, plain) + QLatin1Char(':') + plain.toString(static_cast<int>(whole % 60)).rightJustified(2, plain.zeroDigit().at(0));
}

namespace {

// Whole hours and the minutes beyond them, each with its unit text; a zero unit is left
// out unless both are zero.
QString hoursAndMinutesWith(double seconds, const std::function<QString(std::int64_t)>& hoursText, const std::function<QString(std::int64_t)>& minutesText)
{
    const auto minutes = static_cast<std::int64_t>(bounded(seconds) / 60);
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (hours == 0)
        return minutesText(rest);
    return rest == 0 ? hoursText(hours) : hoursText(hours) + QLatin1Char(' ') + minutesText(rest);
}

} // namespace

QString hoursAndMinutes(double seconds, const QLocale& locale)
{
    return hoursAndMinutesWith(
        seconds, [&](std::int64_t value) { return number(value, locale) + QLatin1Char('h'); },
        [&](std::int64_t value) { return number(value, locale) + QLatin1Char('m'); });
}

QString spokenHoursAndMinutes(double seconds, const QLocale& locale)
{
    return hoursAndMinutesWith(
        seconds, [&](std::int64_t value) { return withUnit(value, "hour", "hours", locale); },
        [&](std::int64_t value) { return withUnit(value, "minute", "minutes", locale); });
}

QString largestUnit(double seconds, const QLocale& locale)
{
    const auto minutes = static_cast<std::int64_t>(std::llround(bounded(seconds) / 60));
    if (minutes < 60)
        return withUnit(minutes, "minute", "minutes", locale);
    return withUnit(static_cast<std::int64_t>(std::llround(bounded(seconds) / 3600)), "hour", "hours", locale);
}

} // namespace viruro::DurationText

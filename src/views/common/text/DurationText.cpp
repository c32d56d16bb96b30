#include "views/common/text/DurationText.h"

#include <algorithm>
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

QString twoDigits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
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

std::optional<std::int64_t> roundedSeconds(double seconds)
{
    // 2^63 is the first double that does not fit; the default rounding mode is to nearest,
    // halves to even.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(std::nearbyint(seconds));
}

QString hoursMinutesSeconds(std::int64_t seconds)
{
    seconds = std::max<std::int64_t>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(twoDigits(seconds / 60 % 60))
        .arg(twoDigits(seconds % 60));
}

QString minutesSeconds(std::int64_t seconds, bool padMinutes)
{
    seconds = std::max<std::int64_t>(seconds, 0);
    const std::int64_t minutes = seconds / 60;
    return QStringLiteral("%1:%2")
        .arg(padMinutes ? twoDigits(minutes) : QString::number(minutes))
        .arg(twoDigits(seconds % 60));
}

} // namespace viruro::DurationText

/*
 * Formats a replay time in seconds as minutes and seconds, or as hours, minutes and seconds.
 */
#include "views/recordings/ReplayTime.h"

#include <cmath>
#include <cstdint>

namespace viruro::ReplayTime {

QString format(double seconds)
{
    const double value = std::isnan(seconds) ? 0.0 : std::max(seconds, 0.0);
    const bool hours = value >= 3600;
    // Beyond any show's length; keeps the conversion defined.
    const double rounded = std::nearbyint(std::min(value, 1.0e15));
    const auto whole = static_cast<std::int64_t>(rounded);
    const auto twoDigits = [](std::int64_t part) { return QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0')); };
    if (hours)
        return QStringLiteral("%1:%2:%3").arg(whole / 3600).arg(twoDigits(whole / 60 % 60)).arg(twoDigits(whole % 60));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(twoDigits(whole % 60));
}

} // namespace viruro::ReplayTime

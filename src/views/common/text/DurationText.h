#pragma once

#include <cstdint>
#include <optional>

#include <QLocale>
#include <QString>

namespace viruro {

// Lengths of time as the session windows write them, in the user's locale. Lengths that
// are not a number or negative read as zero.
namespace DurationText {

// Minutes and two-digit seconds in whole seconds, halves to the even neighbour; minutes
// unpadded and without limit: "0:07", "4:32", "75:03".
QString minutesAndSeconds(double seconds, const QLocale& locale = QLocale());

// Hours and whole minutes with abbreviated units, a zero unit left out: "2h 5m", "3h",
// "45m", "0m".
QString hoursAndMinutes(double seconds, const QLocale& locale = QLocale());
// The same for the screen reader: "2 hours 5 minutes", "3 hours", "0 minutes".
QString spokenHoursAndMinutes(double seconds, const QLocale& locale = QLocale());

// The one largest unit, hours or minutes, rounded to a whole number with its wide name:
// "999 hours", "1 hour", "57 minutes".
QString largestUnit(double seconds, const QLocale& locale = QLocale());

// For the displays, whose digits are the plain ASCII digits drawn at equal widths:
// whole seconds, a half second going to the even neighbour; nothing for a length that is
// not finite or does not fit.
std::optional<std::int64_t> roundedSeconds(double seconds);
// "1:02:03": hours unpadded, minutes and seconds of two digits; negative reads as zero.
QString hoursMinutesSeconds(std::int64_t seconds);
// "75:03" or, with `padMinutes`, "05:03": minutes without an upper limit, two-digit seconds.
QString minutesSeconds(std::int64_t seconds, bool padMinutes);

} // namespace DurationText
} // namespace viruro

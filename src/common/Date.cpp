/*
 * Converts Dates to and from seconds counted from 1970 or from 2001, and writes and reads ISO 8601
 * text in UTC. Writing clamps to four-digit years and formats through the chrono calendar types.
 * Reading walks the text with one position cursor through readDigits and expect, and rejects any
 * malformed or leftover part.
 */
#include "common/Date.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "common/NumberText.h"

namespace viruro::DateText {

namespace {

using namespace std::chrono;

// Limits of four-digit years, in seconds since 1970.
constexpr double kEarliest = -62135596800.0; // 0001-01-01T00:00:00Z
constexpr double kLatest = 253402300799.999; // 9999-12-31T23:59:59.999Z

// Reads exactly `count` decimal digits at `pos`: "07" gives 7 and moves pos by two, while a
// shortage or a non-digit returns false with `pos` and `out` untouched.
bool readDigits(std::string_view text, std::size_t& pos, int count, int& out)
{
    if (pos + static_cast<std::size_t>(count) > text.size())
        return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        char c = text[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(count);
    out = value;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

Date fromReferenceSeconds(double seconds)
{
    return Date(Seconds(seconds + kReferenceDateOffset));
}

double referenceSeconds(Date date)
{
    return date.time_since_epoch().count() - kReferenceDateOffset;
}

Date fromUnixSeconds(double seconds)
{
    return Date(Seconds(seconds));
}

double unixSeconds(Date date)
{
    return date.time_since_epoch().count();
}

std::string iso8601(Date date)
{
    double seconds = date.time_since_epoch().count();
    // NaN or infinity would break the clamp and the integer cast, so they are written as the 1970
    // epoch.
    if (!std::isfinite(seconds))
        seconds = 0;
    seconds = std::clamp(seconds, kEarliest, kLatest);
    // The tiny addition keeps a product that lands a hair under a whole millisecond from flooring
    // to the one before, and floor rather than truncation keeps dates before 1970 on the right
    // millisecond.
    auto millis = static_cast<std::int64_t>(std::floor(seconds * 1000.0 + 1e-6));
    auto ms = milliseconds(millis);
    // Flooring to days rounds toward the earlier day, so -1 ms becomes 1969-12-31 with
    // 23:59:59.999 as its time of day.
    auto day = floor<days>(ms);
    year_month_day ymd{sys_days(day)};
    auto timeOfDay = ms - day;
    hh_mm_ss<milliseconds> hms{timeOfDay};
    std::array<char, 40> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
        static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()),
        static_cast<int>(hms.subseconds().count()));
    return buffer.data();
}

std::optional<Date> parseIso8601(std::string_view text)
{
    std::size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!readDigits(text, pos, 4, y) || !expect(text, pos, '-') || !readDigits(text, pos, 2, mo)
        || !expect(text, pos, '-') || !readDigits(text, pos, 2, d) || !expect(text, pos, 'T')
        || !readDigits(text, pos, 2, h) || !expect(text, pos, ':') || !readDigits(text, pos, 2, mi)
        || !expect(text, pos, ':') || !readDigits(text, pos, 2, s))
        return std::nullopt;
    year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // Allowing 60 seconds admits a leap second, which simply adds one more second to the sum
    // below.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60)
        return std::nullopt;

    double fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        std::size_t start = pos;
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        if (pos == start + 1)
            return std::nullopt;
        // The fraction is parsed with its dot as "0.xxx", so any number of digits works: ".5"
        // gives 0.5.
        auto parsed = NumberText::parseDouble(std::string("0") + std::string(text.substr(start, pos - start)));
        if (!parsed)
            return std::nullopt;
        fraction = *parsed;
    }

    int offsetSeconds = 0;
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!readDigits(text, pos, 2, oh) || !expect(text, pos, ':') || !readDigits(text, pos, 2, om) || oh > 23
            || om > 59)
            return std::nullopt;
        // The offset is subtracted from the sum below, so "12:00+02:00" becomes 10:00 UTC.
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    auto daysSinceEpoch = sys_days(ymd).time_since_epoch().count();
    double seconds = static_cast<double>(daysSinceEpoch) * 86400.0 + h * 3600.0 + mi * 60.0 + s + fraction
        - offsetSeconds;
    return Date(Seconds(seconds));
}

} // namespace viruro::DateText

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace viruro {

// Seconds as a double, the unit of every duration the models keep.
using Seconds = std::chrono::duration<double>;

// A moment in time: seconds since 1970-01-01T00:00:00Z as a double. Arithmetic with
// Seconds works as with any chrono time point.
using Date = std::chrono::time_point<std::chrono::system_clock, Seconds>;

// A date far before any real one (0001-01-01T00:00:00Z), for "never happened" sentinels
// that every age check passes at once.
inline constexpr Date distantPast{Seconds(-62135596800.0)};

namespace DateText {

// Seconds between 1970-01-01 and the reference date 2001-01-01T00:00:00Z.
inline constexpr double kReferenceDateOffset = 978307200.0;

// The date `seconds` after 2001-01-01T00:00:00Z, the number the crew link writes.
Date fromReferenceSeconds(double seconds);
double referenceSeconds(Date date);

// Seconds since 1970.
Date fromUnixSeconds(double seconds);
double unixSeconds(Date date);

// ISO 8601 in UTC with milliseconds: "2026-12-14T17:29:19.123Z". Dates whose year
// falls outside 0001…9999 are clamped to that range.
std::string iso8601(Date date);

// Reads ISO 8601 with or without fractional seconds, with "Z" or a "+hh:mm"/"-hh:mm"
// offset; anything else gives nothing.
std::optional<Date> parseIso8601(std::string_view text);

} // namespace DateText
} // namespace viruro

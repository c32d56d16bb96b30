#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number text that never depends on the process locale (Qt switches the C locale
// to the user's on Linux): always a decimal point, never grouping.
namespace viruro::NumberText {

// `value` with exactly `decimals` digits after the point ("3.10"); non-finite values
// give "nan", "inf" or "-inf" (callers that must not write them check first).
std::string fixed(double value, int decimals);

// The shortest text that reads back as the same double ("0.1", "1e+20").
std::string shortest(double value);

// A decimal integer.
std::string integer(std::int64_t value);

// Parses the whole text as a decimal number ("12", "-0.5", "1e3"). Leading or trailing
// characters, "inf", "nan", hexadecimal floats and values out of range give nothing.
std::optional<double> parseDouble(std::string_view text);

// Parses the whole text as a decimal integer that fits in 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text);

// `value` truncated toward zero, or nothing when it is not finite or does not fit.
std::optional<std::int64_t> truncatedInteger(double value);

// `value` rounded to the nearest integer, halves away from zero, or nothing when it is
// not finite or does not fit.
std::optional<std::int64_t> roundedInteger(double value);

} // namespace viruro::NumberText

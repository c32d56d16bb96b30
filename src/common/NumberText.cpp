/*
 * Turns doubles and 64-bit integers into text and back with std::to_chars and std::from_chars,
 * which ignore the process locale, and converts doubles to integers only when they fit. The
 * formatting functions give "nan", "inf" or "-inf" for non-finite input and an empty string when
 * to_chars fails. The parsers accept the whole text or nothing.
 */
#include "common/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace viruro::NumberText {

namespace {

// The largest double below 2^63, so every value below it converts safely.
constexpr double kInt64Limit = 9223372036854775808.0;

std::string nonFinite(double value)
{
    // NaN has no sign worth keeping, so only the infinities are split by sign.
    if (std::isnan(value))
        return "nan";
    return value < 0 ? "-inf" : "inf";
}

} // namespace

std::string fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (decimals < 0)
        decimals = 0;
    std::array<char, 400> buffer{};
    // With 400 characters, a huge value with many decimals can still run out of room; to_chars
    // then reports an error and the result below is an empty string.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer.data(), result.ptr);
}

std::string shortest(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    std::array<char, 64> buffer{};
    // The shortest round-trip form of any finite double fits easily in 64 characters.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer.data(), result.ptr);
}

std::string integer(std::int64_t value)
{
    std::array<char, 24> buffer{};
    // The longest int64 text, "-9223372036854775808", takes 20 characters, so this never fails and
    // needs no error check.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::optional<double> parseDouble(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // from_chars accepts "inf", "nan" and "infinity"; none of them is a number here.
    for (char c : text) {
        // Any letter but e and E is rejected, which also turns away the 'x' of hexadecimal floats
        // and every spelling of inf and nan.
        bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
        if (!allowed)
            return std::nullopt;
    }
    if (text.front() == '+')
        return std::nullopt;
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // An overflowing exponent such as "1e999" sets result_out_of_range, and a partial parse such
    // as "1.5x" leaves ptr short of the end; both give nothing.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    // A leading '+', whitespace or a value past the int64 range all fail here, since from_chars
    // for integers accepts none of them.
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> truncatedInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    double t = std::trunc(value);
    // The kept range is from -kInt64Limit inclusive up to kInt64Limit exclusive, the range of
    // int64_t, so the cast below cannot overflow.
    if (t >= kInt64Limit || t < -kInt64Limit)
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> roundedInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3; the rounded value
    // then goes through the same range check.
    return truncatedInteger(std::round(value));
}

} // namespace viruro::NumberText

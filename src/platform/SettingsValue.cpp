/*
 * Implements the read-back rules for each kind. Strict readers convert only when no value is lost,
 * and lenient readers also coerce Booleans and text.
 */
#include "platform/SettingsValue.h"

#include <cmath>

#include "common/NumberText.h"

namespace viruro {

namespace {

// 2^63: the first double that no longer fits a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

// Converts to double and back and compares. For example, 2^53+1 becomes 2^53 and fails. The d <
// 2^63 test comes first because INT64_MAX rounds up to 2^63, and converting that back would not
// fit.
bool fitsExactly(std::int64_t value)
{
    double d = static_cast<double>(value);
    return d < kInt64Limit && static_cast<std::int64_t>(d) == value;
}

} // namespace

std::optional<QString> SettingsValue::asText() const
{
    // A Boolean, date or data value has no text form and gives nothing.
    if (auto text = std::get_if<QString>(&storage_))
        return *text;
    if (auto integer = std::get_if<std::int64_t>(&storage_))
        return QString::number(*integer);
    if (auto real = std::get_if<double>(&storage_))
        return QString::fromStdString(NumberText::shortest(*real));
    return std::nullopt;
}

std::optional<std::int64_t> SettingsValue::asInteger() const
{
    if (auto integer = std::get_if<std::int64_t>(&storage_))
        return *integer;
    if (auto real = std::get_if<double>(&storage_)) {
        // 2.5 gives nothing, while 3.0 goes on to truncatedInteger, which still decides whether it
        // fits.
        if (std::trunc(*real) != *real)
            return std::nullopt;
        return NumberText::truncatedInteger(*real);
    }
    return std::nullopt;
}

std::optional<std::int64_t> SettingsValue::asLenientInteger() const
{
    if (auto integer = std::get_if<std::int64_t>(&storage_))
        return *integer;
    if (auto real = std::get_if<double>(&storage_))
        return NumberText::truncatedInteger(*real);
    if (auto boolean = std::get_if<bool>(&storage_))
        return *boolean ? 1 : 0;
    // Text such as "12" is parsed, and text that NumberText rejects gives nothing.
    if (auto text = std::get_if<QString>(&storage_))
        return NumberText::parseInteger(text->toStdString());
    return std::nullopt;
}

std::optional<double> SettingsValue::asReal() const
{
    if (auto real = std::get_if<double>(&storage_))
        return *real;
    if (auto integer = std::get_if<std::int64_t>(&storage_)) {
        // A large integer such as 9007199254740993 gives nothing rather than a rounded double.
        if (!fitsExactly(*integer))
            return std::nullopt;
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

std::optional<bool> SettingsValue::asBoolean() const
{
    if (auto boolean = std::get_if<bool>(&storage_))
        return *boolean;
    // Going through asReal lets integer 1 and real 1.0 both read as true; 2, or the text "true",
    // gives nothing.
    if (auto number = asReal()) {
        if (*number == 0)
            return false;
        if (*number == 1)
            return true;
    }
    return std::nullopt;
}

bool SettingsValue::asLenientBoolean() const
{
    if (auto boolean = std::get_if<bool>(&storage_))
        return *boolean;
    if (auto integer = std::get_if<std::int64_t>(&storage_))
        return *integer != 0;
    if (auto real = std::get_if<double>(&storage_))
        return *real != 0;
    if (auto text = std::get_if<QString>(&storage_)) {
        // Surrounding spaces are ignored, so " YES " is true; "0.0" and "no" are false, while "2"
        // is true.
        QString word = text->trimmed();
        if (word.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
            || word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        auto number = NumberText::parseDouble(word.toStdString());
        return number && *number != 0;
    }
    // Dates and data always read as false.
    return false;
}

std::optional<Date> SettingsValue::asDate() const
{
    if (auto date = std::get_if<Date>(&storage_))
        return *date;
    return std::nullopt;
}

std::optional<QByteArray> SettingsValue::asData() const
{
    if (auto data = std::get_if<QByteArray>(&storage_))
        return *data;
    return std::nullopt;
}

} // namespace viruro

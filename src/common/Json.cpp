/*
 * Wraps nlohmann JSON so failures surface as two project exceptions: parse and shape errors as
 * JsonDecodingError, and non-finite numbers on output as JsonEncodingError. The `as`
 * specialisations check the JSON type before converting, and member, asIso8601Date and asUuid
 * build on them. A caller reading a record therefore gets the value or an exception naming what
 * was expected and what was found.
 */
#include "common/Json.h"

#include <cmath>
#include <limits>

namespace viruro::json {

namespace {

const char* typeName(const Json& value)
{
    return value.type_name();
}

[[noreturn]] void wrongType(const Json& value, const char* expected)
{
    throw JsonDecodingError(std::string("expected ") + expected + ", found " + typeName(value));
}

} // namespace

Json parse(std::string_view text)
{
    try {
        // Catching the library's base exception type covers parse errors and any other error it
        // throws while parsing.
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        throw JsonDecodingError(error.what());
    }
}

bool isFinite(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_float:
        return std::isfinite(value.get<double>());
    case Json::value_t::object:
    case Json::value_t::array:
        // Iterating an object yields its values, so nested numbers in both objects and arrays are
        // checked.
        for (const auto& element : value)
            if (!isFinite(element))
                return false;
        return true;
    default:
        // Integers, strings, booleans and null cannot be non-finite.
        return true;
    }
}

std::string dump(const Json& value)
{
    // The whole tree is checked before any text is made, so a failure never leaves partial output.
    if (!isFinite(value))
        throw JsonEncodingError("a number to be written is not finite");
    return value.dump();
}

std::string dumpIndented(const Json& value, int indent)
{
    if (!isFinite(value))
        throw JsonEncodingError("a number to be written is not finite");
    return value.dump(indent);
}

template <> double as<double>(const Json& value)
{
    if (!value.is_number())
        wrongType(value, "number");
    return value.get<double>();
}

template <> std::int64_t as<std::int64_t>(const Json& value)
{
    // Non-negative integers may be held unsigned, so 9223372036854775808 is refused here rather
    // than wrapped to a negative value.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonDecodingError("integer out of range");
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    wrongType(value, "integer");
}

template <> int as<int>(const Json& value)
{
    // The range is checked on the 64-bit value, so 3000000000 fails instead of being truncated.
    auto wide = as<std::int64_t>(value);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        throw JsonDecodingError("integer out of range");
    return static_cast<int>(wide);
}

template <> bool as<bool>(const Json& value)
{
    if (!value.is_boolean())
        wrongType(value, "boolean");
    return value.get<bool>();
}

template <> std::string as<std::string>(const Json& value)
{
    if (!value.is_string())
        wrongType(value, "string");
    return value.get<std::string>();
}

Date asIso8601Date(const Json& value)
{
    std::string text = as<std::string>(value);
    // Only the two written forms: with three digits of milliseconds, or without a fraction.
    bool shape = !text.empty() && text.back() == 'Z'
        && (text.size() == 20 || (text.size() == 24 && text[19] == '.'));
    // Only lengths 20 or 24 ending in Z pass, so an offset form or ".5Z", which parseIso8601 would
    // accept, is refused.
    auto date = shape ? DateText::parseIso8601(text) : std::nullopt;
    if (!date)
        throw JsonDecodingError("Not an ISO 8601 date: " + text);
    return *date;
}

Uuid asUuid(const Json& value)
{
    std::string text = as<std::string>(value);
    auto uuid = Uuid::parse(text);
    if (!uuid)
        throw JsonDecodingError("not a UUID: " + text);
    return *uuid;
}

const Json& requireObject(const Json& value)
{
    if (!value.is_object())
        wrongType(value, "object");
    return value;
}

const Json& requireArray(const Json& value)
{
    if (!value.is_array())
        wrongType(value, "array");
    return value;
}

const Json& member(const Json& object, std::string_view key)
{
    const Json& obj = requireObject(object);
    auto it = obj.find(key);
    if (it == obj.end())
        throw JsonDecodingError("missing key \"" + std::string(key) + "\"");
    return *it;
}

} // namespace viruro::json

#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/Date.h"
#include "common/Uuid.h"

namespace viruro {

// Keyed records keep the key order they were written in.
using Json = nlohmann::ordered_json;

// A document or record that does not have the expected shape. Reading a record
// fails as a whole: a missing required key or a value of the wrong JSON type.
class JsonDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value that cannot be written, such as a non-finite number.
class JsonEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// Parses JSON text; malformed text is a JsonDecodingError.
Json parse(std::string_view text);

// Compact text. Refuses (JsonEncodingError) to write a NaN or an infinity anywhere
// in the tree, which nlohmann would otherwise silently turn into null.
std::string dump(const Json& value);

// Pretty-printed text with the same refusal, for files people read.
std::string dumpIndented(const Json& value, int indent = 2);

// Strict conversions of one JSON value; a wrong type is a JsonDecodingError.
// Integers accept only JSON integers that fit; doubles accept any JSON number.
template <class T> T as(const Json& value);
template <> double as<double>(const Json& value);
template <> std::int64_t as<std::int64_t>(const Json& value);
template <> int as<int>(const Json& value);
template <> bool as<bool>(const Json& value);
template <> std::string as<std::string>(const Json& value);

// A date string of a document: ISO 8601 in UTC as DateText::iso8601 writes it
// ("2026-12-14T17:29:19.123Z"), or the same without the milliseconds. Anything else is a
// JsonDecodingError "Not an ISO 8601 date: <text>".
Date asIso8601Date(const Json& value);

// A UUID in its 36-character text form, in either case; anything else is a JsonDecodingError.
Uuid asUuid(const Json& value);

// The object itself, or a JsonDecodingError when `value` is not an object.
const Json& requireObject(const Json& value);
// An array, or a JsonDecodingError.
const Json& requireArray(const Json& value);

// A required member of an object: missing (or the object not being one) is a JsonDecodingError.
const Json& member(const Json& object, std::string_view key);

// A required member converted strictly.
template <class T> T read(const Json& object, std::string_view key)
{
    return as<T>(member(requireObject(object), key));
}

// An optional member: an absent key or null gives nothing; any other wrong type is an error.
template <class T> std::optional<T> readOptional(const Json& object, std::string_view key)
{
    const Json& obj = requireObject(object);
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return std::nullopt;
    return as<T>(*it);
}

// Writes `value` under `key` only when it is present (absent optionals are left out).
template <class T> void putOptional(Json& object, std::string_view key, const std::optional<T>& value)
{
    if (value)
        object[std::string(key)] = *value;
}

// Whether every number in the tree is finite.
bool isFinite(const Json& value);

} // namespace json
} // namespace viruro

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/Json.h"

// How the crew link writes its values, the same on every station: compact text with "/"
// escaped as "\/", dates as seconds since 2001-01-01T00:00:00Z with their fraction, bytes as
// padded standard Base64.
namespace viruro::CrewJson {

// Compact text of `value`. A non-finite number or a string that is not UTF-8 is a
// JsonEncodingError.
std::string text(const Json& value);

Json date(Date date);
// Any finite JSON number; anything else is a JsonDecodingError.
Date asDate(const Json& value);

Json base64(std::span<const std::uint8_t> bytes);
// Standard alphabet, length a multiple of four, "=" only as the padding at the end;
// anything else is a JsonDecodingError.
std::vector<std::uint8_t> asBytes(const Json& value);

} // namespace viruro::CrewJson

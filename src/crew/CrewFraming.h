#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Json.h"
#include "crew/CrewMessage.h"
#include "measurement/MeasurementInterval.h"

// How crew messages travel on a TCP stream: frames of a 4-byte big-endian length and the
// message's JSON, back to back; and how an interval is packed into an interval message.
namespace viruro::CrewFraming {

inline constexpr std::size_t headerSize = 4;
// The longest JSON a reader takes (4 MiB); a longer announced length closes the connection.
inline constexpr std::uint32_t maximumLength = 4 * 1024 * 1024;

// A message whose JSON is longer than any reader takes: sending it would make every
// receiver close the connection.
class MessageTooLong : public JsonEncodingError {
public:
    explicit MessageTooLong(std::size_t length);
    std::size_t length() const { return length_; }

private:
    std::size_t length_;
};

// The header and the JSON. Throws JsonEncodingError when the message cannot be written (a
// non-finite number), MessageTooLong when its JSON is longer than maximumLength.
std::string frame(const CrewMessage& message);

// The length a header announces: nothing unless `header` is exactly 4 bytes and the length
// at most maximumLength.
std::optional<std::uint32_t> lengthOfHeader(std::span<const std::uint8_t> header);

// The interval payload: one measurements-file frame with both times 0.
std::vector<std::uint8_t> encode(const MeasurementInterval& interval);

// The interval of a payload from a peer, or nothing when the payload is not exactly one
// frame, holds a number that is not finite, an implausible sample rate or count, no
// samples, or a negative energy or peak power.
std::optional<MeasurementInterval> decodeInterval(std::span<const std::uint8_t> payload);

// The message of a frame's JSON; JsonDecodingError when it is not one.
CrewMessage decode(std::string_view json);

} // namespace viruro::CrewFraming

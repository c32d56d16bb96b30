/*
 * Builds frames as a big-endian 32-bit length followed by the message's JSON, and parses such
 * headers back, refusing lengths over maximumLength on both sides. Intervals travel as one
 * measurements-file frame, and a decoded interval is additionally rejected when it has no samples
 * or a negative energy or peak power.
 */
#include "crew/CrewFraming.h"

#include "measurement/RecordingFormat.h"

namespace viruro::CrewFraming {

MessageTooLong::MessageTooLong(std::size_t length)
    : JsonEncodingError("a crew message of " + std::to_string(length) + " bytes is longer than any reader takes")
    , length_(length)
{
}

std::string frame(const CrewMessage& message)
{
    std::string json = message.encoded();
    // Checked before the cast, so the 32-bit length never truncates.
    if (json.size() > maximumLength)
        throw MessageTooLong(json.size());
    auto length = static_cast<std::uint32_t>(json.size());
    std::string bytes;
    bytes.reserve(headerSize + json.size());
    // Most significant byte first: a length of 300 (0x12C) gives the bytes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((length >> shift) & 0xFF);
    bytes += json;
    return bytes;
}

std::optional<std::uint32_t> lengthOfHeader(std::span<const std::uint8_t> header)
{
    if (header.size() != headerSize)
        return std::nullopt;
    std::uint32_t length = 0;
    for (std::uint8_t byte : header)
        length = (length << 8) | byte;
    // Four bytes cannot overflow 32 bits; a header of FF FF FF FF announces 4294967295 and is
    // refused.
    if (length > maximumLength)
        return std::nullopt;
    return length;
}

std::vector<std::uint8_t> encode(const MeasurementInterval& interval)
{
    RecordedFrame frame;
    frame.interval = interval;
    auto bytes = RecordingFormat::encode(frame);
    return {bytes.begin(), bytes.end()};
}

std::optional<MeasurementInterval> decodeInterval(std::span<const std::uint8_t> payload)
{
    auto frame = RecordingFormat::decodeValidated(payload);
    if (!frame)
        return std::nullopt;
    // A finite but impossible interval would stay in a secondary's Leq for the whole show.
    // Silence (an energy of 0) is valid.
    const MeasurementInterval& interval = frame->interval;
    // A sample count of 0 is rejected, while an energy of exactly 0 passes.
    if (interval.sampleCount == 0 || interval.energy < 0 || interval.rawEnergy < 0 || interval.peakPower < 0)
        return std::nullopt;
    return std::move(frame->interval);
}

CrewMessage decode(std::string_view json)
{
    // JsonDecodingError propagates to the caller, which skips the frame.
    return CrewMessage::decode(json);
}

} // namespace viruro::CrewFraming

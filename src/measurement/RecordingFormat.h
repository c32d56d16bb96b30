#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "measurement/spectrum/Spectrum.h"
#include "measurement/RecordedFrame.h"

// The measurements file and the crew link's interval payload share one fixed-size,
// little-endian frame. Changing the layout changes both the file and the crew protocol.
namespace viruro::RecordingFormat {

inline constexpr std::array<std::uint8_t, 8> magic{'O', 'S', 'T', 'L', 'F', 'R', 'M', '1'};
inline constexpr std::uint32_t version = 1;
inline constexpr std::size_t headerSize = 32;
inline constexpr std::size_t bandCount = Spectrum::kBandCount;
inline constexpr std::size_t fineCount = Spectrum::kFineBandCount;
// 80 bytes of scalars and flags, then the two band blocks, rounded up to a multiple of 8.
inline constexpr std::size_t frameSize = (80 + 2 * (bandCount + fineCount) + 7) / 8 * 8;
static_assert(frameSize == 624);

inline constexpr std::string_view sessionFileName = "session.json";
inline constexpr std::string_view audioFileName = "audio.aac";
inline constexpr std::string_view framesFileName = "measurements.viruro";

using Header = std::array<std::uint8_t, headerSize>;
using FrameBytes = std::array<std::uint8_t, frameSize>;

Header header();

// The header's identifying fields match this build's format; bytes 20–31 are not looked at.
bool isValidHeader(std::span<const std::uint8_t> bytes);

// A band level in centi-decibels, halves away from zero, clamped to the 16-bit range.
// NaN, which no analysis should produce, is stored as the level of a band without a value.
std::int16_t centiDecibels(double level);

// Fills `out` with the frame; allocates nothing.
void encode(const RecordedFrame& frame, std::span<std::uint8_t, frameSize> out);
FrameBytes encode(const RecordedFrame& frame);

// The frame that starts at `offset`; the caller guarantees frameSize bytes there. Values
// are taken as they stand, for frames this program wrote itself. Without `includeSpectrum`
// no band data is read.
RecordedFrame decode(std::span<const std::uint8_t> bytes, std::size_t offset, bool includeSpectrum);

// The two times of the frame at `offset`, read without decoding the rest.
double audioTime(std::span<const std::uint8_t> bytes, std::size_t offset);
double wallTime(std::span<const std::uint8_t> bytes, std::size_t offset);

// Whether the frame at `offset` could have been measured: every number finite, a sample
// rate above 0 and at most 1 MHz, at most ten seconds of samples, levels within ±1000 dB
// and powers from 0 up to that level. Reads no band data (band levels are always finite).
// The caller guarantees frameSize bytes at `offset`.
bool isPlausible(std::span<const std::uint8_t> bytes, std::size_t offset);

// A frame from outside (a crew peer): exactly frameSize bytes of a plausible frame.
// Anything else is refused.
std::optional<RecordedFrame> decodeValidated(std::span<const std::uint8_t> bytes);

} // namespace viruro::RecordingFormat

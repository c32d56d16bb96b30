#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace viruro {

// The eight timecode frame rates, persisted and sent as their raw values 0…7.
enum class TimecodeRate { fps24 = 0, fps25, fps30, fps30Drop, fps23976, fps24975, fps2997, fps2997Drop };

inline constexpr std::array<TimecodeRate, 8> allTimecodeRates{TimecodeRate::fps24, TimecodeRate::fps25,
    TimecodeRate::fps30, TimecodeRate::fps30Drop, TimecodeRate::fps23976, TimecodeRate::fps24975,
    TimecodeRate::fps2997, TimecodeRate::fps2997Drop};

inline int rawValue(TimecodeRate rate)
{
    return static_cast<int>(rate);
}
// 0…7; any other number is no rate.
std::optional<TimecodeRate> timecodeRateFromRawValue(long long raw);
// "24 fps" … "29.97 fps drop".
std::string_view title(TimecodeRate rate);
// Frame labels per second.
int nominalFPS(TimecodeRate rate);
// Frames that really pass per second.
double actualFPS(TimecodeRate rate);
bool isDropFrame(TimecodeRate rate);

} // namespace viruro

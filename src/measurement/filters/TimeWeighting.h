#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace viruro {

// The time weighting of the level: Fast (0.125 s) or Slow (1 s). Raw values "fast", "slow".
enum class TimeWeighting { fast, slow };

inline constexpr std::array<TimeWeighting, 2> allTimeWeightings{TimeWeighting::fast, TimeWeighting::slow};

std::string_view rawValue(TimeWeighting weighting);
std::optional<TimeWeighting> timeWeightingFromRawValue(std::string_view raw);
// "FAST" or "SLOW".
std::string_view symbol(TimeWeighting weighting);
// "Fast" or "Slow".
std::string_view title(TimeWeighting weighting);
// Seconds.
double timeConstant(TimeWeighting weighting);

} // namespace viruro

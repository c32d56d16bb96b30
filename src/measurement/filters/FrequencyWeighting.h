#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace viruro {

// The frequency weighting of the level: A, C or Z. Its raw value is "A", "C" or "Z".
enum class FrequencyWeighting { a, c, z };

inline constexpr std::array<FrequencyWeighting, 3> allFrequencyWeightings{
    FrequencyWeighting::a, FrequencyWeighting::c, FrequencyWeighting::z};

std::string_view rawValue(FrequencyWeighting weighting);
// Case-sensitive: "a" is not a weighting.
std::optional<FrequencyWeighting> frequencyWeightingFromRawValue(std::string_view raw);
std::string_view symbol(FrequencyWeighting weighting);
std::string_view summary(FrequencyWeighting weighting);

} // namespace viruro

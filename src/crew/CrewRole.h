#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace viruro {

// A station's part in a crew. The raw values are the case names, as persisted and sent.
enum class CrewRole { standalone, primary, secondary };

inline constexpr std::array<CrewRole, 3> allCrewRoles{CrewRole::standalone, CrewRole::primary, CrewRole::secondary};

std::string_view rawValue(CrewRole role);
// Exact match only; any other text is no role.
std::optional<CrewRole> crewRoleFromRawValue(std::string_view raw);
std::string_view title(CrewRole role);
// One sentence for the crew settings.
std::string_view summary(CrewRole role);

} // namespace viruro

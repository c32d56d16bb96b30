#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace viruro {

// The application's appearance: follow the desktop, or always light or dark.
// The raw values are the case names.
enum class AppearanceMode { system, light, dark };

inline constexpr std::array<AppearanceMode, 3> allAppearanceModes{
    AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark};

std::string_view rawValue(AppearanceMode mode);
std::optional<AppearanceMode> appearanceModeFromRawValue(std::string_view raw);
// "Automatic", "Light" or "Dark".
std::string_view title(AppearanceMode mode);

} // namespace viruro

#include "model/AppearanceMode.h"

namespace viruro {

std::string_view rawValue(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system:
        return "system";
    case AppearanceMode::light:
        return "light";
    case AppearanceMode::dark:
        return "dark";
    }
    return "system";
}

std::optional<AppearanceMode> appearanceModeFromRawValue(std::string_view raw)
{
    for (auto mode : allAppearanceModes)
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

std::string_view title(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system:
        return "Automatic";
    case AppearanceMode::light:
        return "Light";
    case AppearanceMode::dark:
        return "Dark";
    }
    return "Automatic";
}

} // namespace viruro

#include "model/AppearanceMode.h"

#include "common/EnumTable.h"

namespace viruro {

namespace {

enum Column : std::size_t { rawText, titleText };

constexpr EnumTable<AppearanceMode, 2, 3> modes{{{
    {AppearanceMode::system, {"system", "Automatic"}},
    {AppearanceMode::light, {"light", "Light"}},
    {AppearanceMode::dark, {"dark", "Dark"}},
}}};

} // namespace

std::string_view rawValue(AppearanceMode mode)
{
    return modes.text(mode, rawText);
}

std::optional<AppearanceMode> appearanceModeFromRawValue(std::string_view raw)
{
    return modes.value(raw);
}

std::string_view title(AppearanceMode mode)
{
    return modes.text(mode, titleText);
}

} // namespace viruro

/*
 * Maps each appearance mode to its stored raw text and its window title through one shared table,
 * so the forward lookups and the reverse lookup from raw text always read the same rows.
 */
#include "model/AppearanceMode.h"

#include "common/EnumTable.h"

namespace viruro {

namespace {

// Column positions within each table row, in the order the row texts are written: raw text first,
// title second.
enum ModeColumn : std::size_t { rawModeText, modeTitleText };

constexpr EnumTable<AppearanceMode, 2, 3> modes{{{
    {AppearanceMode::system, {"system", "Automatic"}},
    {AppearanceMode::light, {"light", "Light"}},
    {AppearanceMode::dark, {"dark", "Dark"}},
}}};

} // namespace

std::string_view rawValue(AppearanceMode mode)
{
    return modes.text(mode, rawModeText);
}

std::optional<AppearanceMode> appearanceModeFromRawValue(std::string_view raw)
{
    return modes.value(raw);
}

std::string_view title(AppearanceMode mode)
{
    return modes.text(mode, modeTitleText);
}

} // namespace viruro

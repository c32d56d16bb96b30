#pragma once

#include <string_view>

namespace viruro {

// The colour band of a level, by the two thresholds of the settings.
enum class LevelRange { normal, elevated, high };

// `high` from highFrom up, else `elevated` from elevatedFrom up, else `normal`.
LevelRange levelRange(double level, double elevatedFrom, double highFrom);

// "Normal", "Elevated" or "High".
std::string_view title(LevelRange range);

} // namespace viruro

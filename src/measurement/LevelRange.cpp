/*
 * Sorts a level into one of three bands by two thresholds, and names each band.
 */
#include "measurement/LevelRange.h"

namespace viruro {

LevelRange levelRange(double level, double elevatedFrom, double highFrom)
{
    // Tested first, so a level exactly at highFrom, say 90 with highFrom 90, counts as high.
    if (level >= highFrom)
        return LevelRange::high;
    if (level >= elevatedFrom)
        return LevelRange::elevated;
    return LevelRange::normal;
}

std::string_view title(LevelRange range)
{
    switch (range) {
    case LevelRange::normal:
        return "Normal";
    case LevelRange::elevated:
        return "Elevated";
    case LevelRange::high:
        return "High";
    }
    return "Normal";
}

} // namespace viruro

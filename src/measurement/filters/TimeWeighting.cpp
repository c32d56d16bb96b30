/*
 * Maps each time weighting to its stored raw value, its display texts and its time constant in
 * seconds; every value other than slow takes the fast branch.
 */
#include "measurement/filters/TimeWeighting.h"

namespace viruro {

std::string_view rawValue(TimeWeighting weighting)
{
    return weighting == TimeWeighting::slow ? "slow" : "fast";
}

std::optional<TimeWeighting> timeWeightingFromRawValue(std::string_view raw)
{
    // Exact, case-sensitive match over allTimeWeightings, so "Fast" gives nothing.
    for (auto weighting : allTimeWeightings)
        if (rawValue(weighting) == raw)
            return weighting;
    return std::nullopt;
}

std::string_view symbol(TimeWeighting weighting)
{
    return weighting == TimeWeighting::slow ? "SLOW" : "FAST";
}

std::string_view title(TimeWeighting weighting)
{
    return weighting == TimeWeighting::slow ? "Slow" : "Fast";
}

double timeConstant(TimeWeighting weighting)
{
    return weighting == TimeWeighting::slow ? 1.0 : 0.125;
}

} // namespace viruro

/*
 * Derives an interval's length in seconds and its raw full-scale level from its stored sums.
 */
#include "measurement/MeasurementInterval.h"

#include <algorithm>

#include "measurement/SPLMath.h"

namespace viruro {

double MeasurementInterval::duration() const
{
    return static_cast<double>(sampleCount) / sampleRate;
}

double MeasurementInterval::rawLevelDBFS() const
{
    // The divisor is at least 1, so an empty interval never divides by zero.
    return SPLMath::decibels(rawEnergy / static_cast<double>(std::max<std::int64_t>(sampleCount, 1)));
}

} // namespace viruro

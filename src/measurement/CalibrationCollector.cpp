/*
 * Accumulates the raw energy, sample count, short-term levels and clipping of the counted
 * intervals, and turns them into a verdict.
 */
#include "measurement/CalibrationCollector.h"

#include <algorithm>

#include "measurement/MeasurementInterval.h"
#include "measurement/SPLMath.h"

namespace viruro {

void CalibrationCollector::add(const MeasurementInterval& interval)
{
    elapsed += interval.duration();
    // elapsed grows before the check, so an interval counts once elapsed passes settleTime. With
    // 0.5 s and 0.2 s intervals, the third (elapsed 0.6) is the first counted, and it counts
    // whole.
    if (interval.sampleCount < 1 || !(elapsed > settleTime))
        return;
    rawEnergy += interval.rawEnergy;
    sampleCount += interval.sampleCount;
    shortTermLevels.push_back(interval.rawLevelDBFS());
    clipped = clipped || interval.clipped;
}

CalibrationResult CalibrationCollector::result(double referenceLevel) const
{
    if (sampleCount < 1)
        return CalibrationResult::noSignal();
    // Clipping is judged before the level, so an overloaded input reports overload rather than
    // noSignal or unstable.
    if (clipped)
        return CalibrationResult::overload();
    const double measured = SPLMath::decibels(rawEnergy / static_cast<double>(sampleCount));
    if (measured <= minimumLevelDBFS)
        return CalibrationResult::noSignal();
    if (!shortTermLevels.empty()) {
        auto [quietest, loudest] = std::minmax_element(shortTermLevels.begin(), shortTermLevels.end());
        if (*loudest - *quietest > maximumSpread)
            return CalibrationResult::unstable();
    }
    return CalibrationResult::success(SPLMath::calibrationOffset(referenceLevel, measured), measured);
}

} // namespace viruro

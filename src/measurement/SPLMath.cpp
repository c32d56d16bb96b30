/*
 * Level conversions between mean-square power and decibels, the coefficient of a one-pole time
 * average, and the offset that calibrates a measured level.
 */
#include "measurement/SPLMath.h"

#include <algorithm>
#include <cmath>

namespace viruro::SPLMath {

double decibels(double power)
{
    return 10.0 * std::log10(std::max(power, 1e-20));
}

double power(double decibels)
{
    return std::pow(10.0, decibels / 10.0);
}

double timeWeightingCoefficient(double timeConstant, double sampleRate)
{
    return 1.0 - std::exp(-1.0 / (sampleRate * timeConstant));
}

double calibrationOffset(double referenceLevel, double measuredDBFS)
{
    // For example, a calibrator reference of 94 dB measured at −30 dBFS gives an offset of 124 dB.
    return referenceLevel - measuredDBFS;
}

} // namespace viruro::SPLMath

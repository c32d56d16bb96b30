#pragma once

#include <optional>

#include "SyntheticIntervals.h"
#include "TestDates.h"

namespace viruro::test {

inline MeasurementInterval withSpectrum(Spectrum spectrum, double level = 70)
{
    MeasurementInterval result = interval(level);
    result.spectrum = spectrum;
    return result;
}

// A pure, prominent tone the feedback detector confirms one second after it first sees it.
inline SpectralPeak feedbackTone(double frequency = 1000)
{
    return {frequency, 70, 30, -40};
}

} // namespace viruro::test

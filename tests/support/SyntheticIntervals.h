#pragma once

#include <optional>

#include "measurement/MeasurementInterval.h"
#include "measurement/SPLMath.h"

namespace viruro::test {

// A tenth of a second at 48 kHz with the given level in dB SPL and raw level in dBFS.
inline MeasurementInterval interval(double level, double rawDBFS = -20, bool clipped = false)
{
    MeasurementInterval result;
    result.sampleCount = 4800;
    result.sampleRate = 48000;
    result.energy = SPLMath::power(level) * 4800;
    result.peakPower = SPLMath::power(level + 3);
    result.maxLevel = level + 1;
    result.level = level;
    result.rawEnergy = SPLMath::power(rawDBFS) * 4800;
    result.clipped = clipped;
    return result;
}

// Every band at `level`, with the given dominant frequency and peak.
inline Spectrum flatSpectrum(double level, std::optional<double> dominant = std::nullopt,
    std::optional<SpectralPeak> peak = std::nullopt)
{
    Spectrum spectrum;
    spectrum.bandLevels.fill(level);
    spectrum.fineBandLevels.fill(level);
    spectrum.dominantFrequency = dominant;
    spectrum.peak = peak;
    return spectrum;
}

// An interval at `level` dB SPL with every band at `bandLevel`, as a primary shares one.
inline MeasurementInterval intervalWithSpectrum(double level, double bandLevel)
{
    MeasurementInterval result = interval(level);
    result.spectrum = flatSpectrum(bandLevel);
    return result;
}

} // namespace viruro::test

#pragma once

#include "measurement/MeasurementInterval.h"

namespace viruro::bench {

// One interval of a busy show, with a full spectrum: what the benchmarks encode, send and store.
inline MeasurementInterval sampleInterval()
{
    MeasurementInterval interval;
    interval.sampleCount = 4800;
    interval.sampleRate = 48000;
    interval.energy = 0.42;
    interval.peakPower = 0.9;
    interval.rawEnergy = 1.3;
    interval.level = 84.2;
    interval.maxLevel = 86.7;
    Spectrum spectrum;
    for (std::size_t i = 0; i < spectrum.bandLevels.size(); ++i)
        spectrum.bandLevels[i] = 50.0 + 0.37 * static_cast<double>(i);
    for (std::size_t i = 0; i < spectrum.fineBandLevels.size(); ++i)
        spectrum.fineBandLevels[i] = 30.0 + 0.11 * static_cast<double>(i);
    spectrum.dominantFrequency = 1000;
    spectrum.peak = SpectralPeak{1000, 80, 12, -30};
    interval.spectrum = spectrum;
    return interval;
}

} // namespace viruro::bench

#pragma once

#include <cstdint>
#include <optional>

#include "measurement/spectrum/Spectrum.h"

namespace viruro {

// One measured block of input, normally a tenth of a second. Powers are calibrated
// (multiplied by the calibration gain) except rawEnergy.
struct MeasurementInterval {
    std::int64_t sampleCount = 0;
    double sampleRate = 0;
    double energy = 0;     // sum of squared corrected, weighted samples × calibration gain
    double peakPower = 0;  // largest squared corrected, weighted sample × calibration gain
    double maxLevel = 0;   // dB, highest time-weighted level during the interval
    double level = 0;      // dB, time-weighted level at the end of the interval
    double rawEnergy = 0;  // sum of squared raw samples
    bool clipped = false;  // a raw sample reached 0.999 in magnitude
    std::optional<Spectrum> spectrum;

    bool operator==(const MeasurementInterval&) const = default;

    // Seconds.
    double duration() const;
    // The unweighted, uncalibrated level relative to digital full scale.
    double rawLevelDBFS() const;
};

} // namespace viruro

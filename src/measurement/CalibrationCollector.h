#pragma once

#include <cstdint>
#include <vector>

#include "measurement/CalibrationResult.h"

namespace viruro {

struct MeasurementInterval;

// Collects the raw, unweighted input while an acoustic calibrator plays and judges it against
// the calibrator's reference level. Only raw values count, so the result depends neither on
// the weighting nor on the microphone correction nor on the previous offset.
struct CalibrationCollector {
    double settleTime = 0.5;         // s of input not counted at the start
    double minimumLevelDBFS = -80;   // at or below: no signal
    double maximumSpread = 2;        // dB between the loudest and the quietest counted interval
    double elapsed = 0;              // s, every interval offered
    double rawEnergy = 0;
    std::int64_t sampleCount = 0;
    std::vector<double> shortTermLevels; // dBFS of each counted interval
    bool clipped = false;

    void add(const MeasurementInterval& interval);

    // The verdict for a calibrator playing `referenceLevel` dB SPL; the collector is unchanged.
    CalibrationResult result(double referenceLevel) const;
};

} // namespace viruro

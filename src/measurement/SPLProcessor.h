#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "measurement/filters/CorrectionFilter.h"
#include "measurement/filters/FrequencyWeighting.h"
#include "measurement/MeasurementInterval.h"
#include "measurement/filters/MicrophoneCorrection.h"
#include "measurement/filters/TimeWeighting.h"
#include "measurement/filters/WeightingFilter.h"

namespace viruro {

// Turns raw microphone samples into measurement intervals: microphone correction, frequency
// weighting, squaring, Fast and Slow exponential averages side by side, and the interval's
// energy, peak, highest smoothed level, raw energy and clip flag. Accumulators stay in
// uncalibrated units; the calibration gain is applied when an interval or a level is read,
// so a new offset applies to the whole interval in progress.
//
// One thread at a time; process() allocates nothing once the block size is steady.
class SPLProcessor {
public:
    // The correction filter is designed here, once: a new sample rate or correction means a
    // new processor.
    SPLProcessor(double sampleRate, FrequencyWeighting weighting, TimeWeighting response, double calibrationOffset,
        std::optional<MicrophoneCorrection> correction = std::nullopt);

    double sampleRate() const { return sampleRate_; }
    const std::optional<MicrophoneCorrection>& correction() const { return correction_; }

    FrequencyWeighting weighting() const { return filter_.weighting; }
    // A different weighting restarts the weighting filter from silence; the same one does nothing.
    void setWeighting(FrequencyWeighting weighting);

    TimeWeighting response() const { return response_; }
    // Both averages always run, so switching takes effect at once.
    void setResponse(TimeWeighting response) { response_ = response; }

    double calibrationOffset() const { return calibrationOffset_; }
    void setCalibrationOffset(double decibels);
    double calibrationGain() const { return calibrationGain_; }

    // Accumulates one block. A non-finite sample counts as silence and marks the interval
    // as clipped, so a broken driver buffer cannot poison the filters for good.
    void process(std::span<const float> block);

    std::int64_t pendingSampleCount() const { return intervalSamples_; }

    // The interval accumulated since the last call; the averages and filter states go on.
    MeasurementInterval takeInterval();

    // The selected time-weighted level now, in dB SPL.
    double currentLevel() const;

private:
    static constexpr double kClipThreshold = 0.999;

    template <bool weighted> void accumulate(std::span<const float> raw, std::span<const float> corrected);

    double sampleRate_;
    TimeWeighting response_;
    double calibrationOffset_ = 0;
    std::optional<MicrophoneCorrection> correction_;
    WeightingFilter filter_;
    std::optional<CorrectionFilter> correctionFilter_;
    double calibrationGain_ = 1;
    double fastAlpha_;
    double slowAlpha_;
    double fastState_ = 0;
    double slowState_ = 0;
    std::int64_t intervalSamples_ = 0;
    double intervalEnergy_ = 0;
    double intervalRawEnergy_ = 0;
    double intervalPeak_ = 0;
    double intervalMaxState_ = 0;
    bool intervalClipped_ = false;
    // The block with non-finite samples silenced; grows only.
    std::vector<float> finiteBlock_;
};

} // namespace viruro

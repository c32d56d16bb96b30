/*
 * process() replaces non-finite samples with silence, runs the optional correction filter, then
 * passes both the raw and the corrected spans to accumulate(). accumulate() weights and squares
 * each sample, updates both running averages, and adds to the interval sums. takeInterval()
 * applies the calibration gain, returns those sums and clears them. currentLevel() can read the
 * selected average at any moment. The constructor sets the offset through setCalibrationOffset, so
 * the offset and its linear gain stay in step from the start.
 */
#include "measurement/SPLProcessor.h"

#include <algorithm>
#include <cmath>

#include "measurement/SPLMath.h"

namespace viruro {

SPLProcessor::SPLProcessor(double sampleRate, FrequencyWeighting weighting, TimeWeighting response,
    double calibrationOffset, std::optional<MicrophoneCorrection> correction)
    : sampleRate_(sampleRate)
    , response_(response)
    , correction_(std::move(correction))
    , filter_(weighting, sampleRate)
    , fastAlpha_(SPLMath::timeWeightingCoefficient(timeConstant(TimeWeighting::fast), sampleRate))
    , slowAlpha_(SPLMath::timeWeightingCoefficient(timeConstant(TimeWeighting::slow), sampleRate))
{
    // The correction filter is built only when a correction is given; without one, process()
    // passes the raw span on unchanged.
    if (correction_)
        correctionFilter_.emplace(*correction_, sampleRate);
    // Going through the setter sets the gain to 10^(offset/10); for example, an offset of 20 dB
    // gives a gain of 100.
    setCalibrationOffset(calibrationOffset);
}

void SPLProcessor::setWeighting(FrequencyWeighting weighting)
{
    // Rebuilding only on a change keeps the filter's state running when the same weighting is set
    // again.
    if (weighting != filter_.weighting)
        filter_ = WeightingFilter(weighting, sampleRate_);
}

void SPLProcessor::setCalibrationOffset(double decibels)
{
    calibrationOffset_ = decibels;
    // This is a power ratio, because the accumulators hold squared samples.
    calibrationGain_ = SPLMath::power(decibels);
}

void SPLProcessor::process(std::span<const float> block)
{
    if (block.empty())
        return;
    std::span<const float> raw = block;
    // Clean blocks are read in place; the copy is made only when at least one sample is NaN or
    // infinite.
    if (!std::all_of(block.begin(), block.end(), [](float sample) { return std::isfinite(sample); })) {
        if (finiteBlock_.size() < block.size())
            finiteBlock_.resize(block.size());
        std::transform(block.begin(), block.end(), finiteBlock_.begin(),
            [](float sample) { return std::isfinite(sample) ? sample : 0.0f; });
        raw = std::span<const float>(finiteBlock_.data(), block.size());
        // The flag is set before accumulate() copies it into a local, so the interval keeps it.
        intervalClipped_ = true;
    }
    // The correction filter's output span stays valid until that filter's next process call, which
    // comes after accumulate() has read it.
    std::span<const float> corrected = correctionFilter_ ? correctionFilter_->process(raw) : raw;
    // The template instance is chosen once per block, so Z weighting skips the filter without a
    // test on every sample.
    if (filter_.weighting == FrequencyWeighting::z)
        accumulate<false>(raw, corrected);
    else
        accumulate<true>(raw, corrected);
}

// The states live in locals for the loop so they stay in registers.
template <bool weighted> void SPLProcessor::accumulate(std::span<const float> raw, std::span<const float> corrected)
{
    // The filter and states are copied out here and written back after the loop, so the loop must
    // not read or write the members directly.
    WeightingFilter filter = filter_;
    const bool slow = response_ == TimeWeighting::slow;
    const double fastAlpha = fastAlpha_;
    const double slowAlpha = slowAlpha_;
    double fast = fastState_;
    double slowState = slowState_;
    double peak = intervalPeak_;
    double maxState = intervalMaxState_;
    bool clipped = intervalClipped_;
    double rawSum = 0;
    double weightedSum = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double r = raw[i];
        // Clipping is judged on the input before correction (|sample| ≥ 0.999), so it follows the
        // input's full scale and not the corrected level.
        if (std::abs(r) >= kClipThreshold)
            clipped = true;
        double x = corrected[i];
        // Only a correction filter fed near the float limit can overflow.
        if (!std::isfinite(x))
            x = 0;
        const double y = weighted ? filter.process(x) : x;
        const double p = y * y;
        if (peak < p)
            peak = p;
        // Each sample moves the state the fraction alpha of the way toward p. A step from 0 to p
        // therefore reaches about 63% of p after sampleRate·timeConstant samples.
        fast += fastAlpha * (p - fast);
        slowState += slowAlpha * (p - slowState);
        const double s = slow ? slowState : fast;
        // The highest smoothed level follows whichever response is selected while each block is
        // processed.
        if (maxState < s)
            maxState = s;
        // Raw energy is the unweighted, uncorrected sum of squares; the calibration gain is never
        // applied to it.
        rawSum += r * r;
        weightedSum += p;
    }
    filter_ = filter;
    fastState_ = fast;
    slowState_ = slowState;
    intervalPeak_ = peak;
    intervalMaxState_ = maxState;
    intervalClipped_ = clipped;
    intervalEnergy_ += weightedSum;
    intervalRawEnergy_ += rawSum;
    intervalSamples_ += static_cast<std::int64_t>(raw.size());
}

// The calibration gain is applied at read time. An interval with no samples reads energy 0 and a
// maximum level of −200 dB.
MeasurementInterval SPLProcessor::takeInterval()
{
    MeasurementInterval interval;
    interval.sampleCount = intervalSamples_;
    interval.sampleRate = sampleRate_;
    interval.energy = intervalEnergy_ * calibrationGain_;
    interval.peakPower = intervalPeak_ * calibrationGain_;
    interval.maxLevel = SPLMath::decibels(intervalMaxState_ * calibrationGain_);
    interval.level = currentLevel();
    interval.rawEnergy = intervalRawEnergy_;
    interval.clipped = intervalClipped_;
    // Only the interval sums reset; the averages and filters carry on into the next interval.
    intervalSamples_ = 0;
    intervalEnergy_ = 0;
    intervalRawEnergy_ = 0;
    intervalPeak_ = 0;
    intervalMaxState_ = 0;
    intervalClipped_ = false;
    return interval;
}

double SPLProcessor::currentLevel() const
{
    const double state = response_ == TimeWeighting::slow ? slowState_ : fastState_;
    return SPLMath::decibels(state * calibrationGain_);
}

} // namespace viruro

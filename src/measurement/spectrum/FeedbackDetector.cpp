#include "measurement/spectrum/FeedbackDetector.h"

#include <cmath>

namespace viruro {

bool FeedbackDetector::qualifies(const SpectralPeak& peak) const
{
    // Written as comparisons that fail on NaN, so a peak with an undefined measure never qualifies.
    return minimumProminence <= peak.prominence && minimumLevel <= peak.level
        && peak.harmonicLevel <= maximumHarmonicLevel;
}

std::optional<FeedbackWarning> FeedbackDetector::update(const std::optional<SpectralPeak>& peak, Date time)
{
    if (!peak || !qualifies(*peak))
        candidate_.reset();
    else
        follow(*peak, time);

    if (warning_ && lastConfirmed_ && time - *lastConfirmed_ > releaseTime)
        warning_.reset();
    return warning_;
}

void FeedbackDetector::follow(const SpectralPeak& peak, Date time)
{
    if (!candidate_ || !(std::abs(peak.frequency - candidate_->frequency) <= candidate_->frequency * frequencyTolerance)) {
        // A new tone, or the old one jumped: its sustain time starts again.
        candidate_ = Candidate{peak.frequency, time, peak.level};
        return;
    }
    Candidate& tone = *candidate_;
    tone.frequency = (tone.frequency + peak.frequency) * 0.5;
    if (time - tone.since < sustainDuration)
        return;
    if (!(peak.level - tone.startLevel >= minimumRise || peak.prominence >= strongProminence))
        return;
    if (!warning_ || std::abs(warning_->frequency - tone.frequency) > frequencyTolerance * tone.frequency)
        warning_ = FeedbackWarning{tone.frequency, tone.since};
    lastConfirmed_ = time;
}

void FeedbackDetector::reset()
{
    candidate_.reset();
    warning_.reset();
    lastConfirmed_.reset();
}

} // namespace viruro

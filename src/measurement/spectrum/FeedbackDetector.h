#pragma once

#include <optional>

#include "common/Date.h"
#include "measurement/spectrum/FeedbackWarning.h"
#include "measurement/spectrum/SpectralPeak.h"

namespace viruro {

// Watches the dominant peak of successive spectra for a loud, prominent, nearly pure tone
// that holds its pitch for a second and then grows or stands very far above its
// neighbourhood. A warning outlives its last confirmation by the release time. The time
// base is whatever the caller passes; the detector never reads a clock.
class FeedbackDetector {
public:
    double minimumProminence = 20;     // dB above the neighbourhood for a peak to qualify
    double strongProminence = 30;      // dB: confirmed without rising
    double minimumLevel = 55;          // dB, calibrated level of the peak bin
    double maximumHarmonicLevel = -25; // dB relative to the peak
    double frequencyTolerance = 0.01;  // relative frequency change still counted as the same tone
    Seconds sustainDuration{1};        // how long a tone must persist before it can be confirmed
    double minimumRise = 3;            // dB of growth since the tone first qualified that confirms it
    Seconds releaseTime{3};            // how long a warning outlives its last confirmation

    // Takes the peak of the spectrum analysed at `time` (or none) and returns the current warning.
    std::optional<FeedbackWarning> update(const std::optional<SpectralPeak>& peak, Date time);

    // Forgets the candidate, the warning and the last confirmation; the thresholds stay.
    void reset();

    const std::optional<FeedbackWarning>& warning() const { return warning_; }

private:
    struct Candidate {
        double frequency = 0; // a running midpoint of the frequencies seen
        Date since;
        double startLevel = 0;
    };

    bool qualifies(const SpectralPeak& peak) const;
    void follow(const SpectralPeak& peak, Date time);

    std::optional<Candidate> candidate_;
    std::optional<FeedbackWarning> warning_;
    std::optional<Date> lastConfirmed_;
};

} // namespace viruro

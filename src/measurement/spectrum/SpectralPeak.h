#pragma once

namespace viruro {

// The strongest spectral peak of an analysis, with the shape measures the feedback
// detector judges.
struct SpectralPeak {
    double frequency = 0;     // Hz, the same value as the spectrum's dominant frequency
    double level = 0;         // dB, calibrated level of the peak bin
    double prominence = 0;    // dB of the peak bin over the mean of its neighbourhood
    double harmonicLevel = 0; // dB of the strongest bin near the 2nd or 3rd harmonic, relative to the peak

    bool operator==(const SpectralPeak&) const = default;
};

} // namespace viruro

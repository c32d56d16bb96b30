#pragma once

#include "measurement/filters/Biquad.h"
#include "measurement/filters/FrequencyWeighting.h"

namespace viruro {

// The A or C frequency weighting as three second-order sections, designed for the actual
// sample rate by the prewarped bilinear transform of the analog curves and normalised to
// exactly 0 dB at 1 kHz. Z weighting runs no section at all. A filter owns its state: a
// new weighting means a new filter, starting from silence.
struct WeightingFilter {
    FrequencyWeighting weighting = FrequencyWeighting::z;
    double sampleRate = 0;
    Biquad highPass;
    Biquad mid;     // the identity for C and Z
    Biquad lowPass;
    double gain = 1;

    WeightingFilter(FrequencyWeighting weighting, double sampleRate);

    double process(double x)
    {
        if (weighting == FrequencyWeighting::z)
            return x;
        return lowPass.process(mid.process(highPass.process(x))) * gain;
    }

    // The magnitude of the three sections before normalisation.
    double unnormalisedMagnitude(double frequency) const;
};

} // namespace viruro

/*
 * Builds the A or C weighting from prewarped analog corners: a high-pass with a double pole at the
 * lowest corner, a low-pass with a double pole at the top corner and, for A only, a middle
 * section, then scales the result to unity at 1 kHz.
 */
#include "measurement/filters/WeightingFilter.h"

#include <algorithm>
#include <cmath>

namespace viruro {

namespace {

// π times the corner frequencies of the A and C curves: 20.598997, 107.65265 and 737.86223 Hz.
constexpr double kPiF1 = 64.71365764651819;
constexpr double kPiF2 = 338.2007743794732;
constexpr double kPiF3 = 2318.062561129382;
// In Hz, not multiplied by π; the constructor applies π only after limiting it.
constexpr double kF4 = 12194.217;
// Keeps the top corner below the Nyquist frequency at low sample rates.
constexpr double kTopCornerLimit = 0.45;

} // namespace

WeightingFilter::WeightingFilter(FrequencyWeighting weighting, double sampleRate)
    : weighting(weighting)
    , sampleRate(sampleRate)
{
    if (weighting == FrequencyWeighting::z)
        return;
    // 2·fs·tan(πf/fs) is the analog frequency that the bilinear transform maps onto digital
    // frequency f, so each corner lands where the analog curve puts it.
    auto prewarped = [sampleRate](double piF) { return 2 * sampleRate * std::tan(piF / sampleRate); };
    const double w1 = prewarped(kPiF1);
    // At 48 kHz the limit is 21600 Hz and kF4 is used; at 22050 Hz the top corner drops to 9922.5
    // Hz.
    const double w4 = prewarped(std::min(kF4, kTopCornerLimit * sampleRate) * 3.141592653589793);
    highPass = Biquad::bilinear({1, 0, 0}, {1, 2 * w1, w1 * w1}, sampleRate);
    lowPass = Biquad::bilinear({0, 0, w4 * w4}, {1, 2 * w4, w4 * w4}, sampleRate);
    if (weighting == FrequencyWeighting::a) {
        const double w2 = prewarped(kPiF2);
        const double w3 = prewarped(kPiF3);
        mid = Biquad::bilinear({1, 0, 0}, {1, w2 + w3, w2 * w3}, sampleRate);
    }
    // Must come after every section is set; e.g. a product of 0.8 at 1 kHz gives gain 1.25.
    gain = 1 / unnormalisedMagnitude(1000);
}

double WeightingFilter::unnormalisedMagnitude(double frequency) const
{
    return highPass.magnitude(frequency, sampleRate) * mid.magnitude(frequency, sampleRate)
        * lowPass.magnitude(frequency, sampleRate);
}

} // namespace viruro

/*
 * Designs second-order sections from analog prototypes and measures their gain at a frequency.
 * bilinear() fills the five coefficients, and magnitude() evaluates the transfer function on the
 * unit circle.
 */
#include "measurement/filters/Biquad.h"

#include <cmath>

namespace viruro {

Biquad Biquad::bilinear(Analog numerator, Analog denominator, double sampleRate)
{
    // k = 2·fs is the factor of the substitution s = k(1 − z⁻¹)/(1 + z⁻¹), applied without
    // prewarping.
    const double k = 2 * sampleRate;
    const double kk = k * k;
    // Every coefficient is divided by a0, so the stored section has a0 = 1.
    const double a0 = denominator.s2 * kk + denominator.s1 * k + denominator.s0;
    Biquad section;
    section.b0 = (numerator.s2 * kk + numerator.s1 * k + numerator.s0) / a0;
    section.b1 = 2 * (numerator.s0 - numerator.s2 * kk) / a0;
    section.b2 = (numerator.s2 * kk - numerator.s1 * k + numerator.s0) / a0;
    section.a1 = 2 * (denominator.s0 - denominator.s2 * kk) / a0;
    section.a2 = (denominator.s2 * kk - denominator.s1 * k + denominator.s0) / a0;
    return section;
}

double Biquad::magnitude(double frequency, double sampleRate) const
{
    const double w = frequency * 6.283185307179586 / sampleRate;
    const double nr = b0 + b1 * std::cos(w) + b2 * std::cos(2 * w);
    const double ni = b1 * std::sin(w) + b2 * std::sin(2 * w);
    // Using +sin instead of −sin conjugates both numerator and denominator, which leaves the
    // magnitude unchanged.
    const double dr = 1 + a1 * std::cos(w) + a2 * std::cos(2 * w);
    const double di = a1 * std::sin(w) + a2 * std::sin(2 * w);
    return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
}

} // namespace viruro

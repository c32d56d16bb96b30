#pragma once

namespace viruro {

// One second-order section in transposed direct form II, a0 = 1.
struct Biquad {
    double b0 = 1;
    double b1 = 0;
    double b2 = 0;
    double a1 = 0;
    double a2 = 0;
    double z1 = 0;
    double z2 = 0;

    // The pass-through section.
    static Biquad identity() { return {}; }

    // The digital section of the analog (N2·s² + N1·s + N0) / (D2·s² + D1·s + D0), each
    // triple given as {s², s, constant}, by the bilinear transform at `sampleRate`.
    struct Analog {
        double s2 = 0;
        double s1 = 0;
        double s0 = 0;
    };
    static Biquad bilinear(Analog numerator, Analog denominator, double sampleRate);

    double process(double x)
    {
        const double y = b0 * x + z1;
        z1 = z2 + (b1 * x - y * a1);
        z2 = b2 * x - y * a2;
        return y;
    }

    // The magnitude response; reads only the coefficients.
    double magnitude(double frequency, double sampleRate) const;

    bool operator==(const Biquad&) const = default;
};

} // namespace viruro

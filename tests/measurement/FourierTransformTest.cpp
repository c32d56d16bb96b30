/*
 * Checks the real and complex transform wrappers against a direct sum of the discrete Fourier
 * transform. Each test writes into a transform's input buffer, calls execute, and then reads its
 * output buffer, so the input must be filled before execute. The tests fix the forward sign
 * convention as a negative exponent, show that neither direction divides by n, and show that a
 * moved-from transform reports itself invalid and still accepts execute.
 */
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/spectrum/ComplexFourierTransform.h"
#include "measurement/spectrum/RealFourierTransform.h"

using namespace viruro;

namespace {

// Computes bin k as the sum of x[i]·exp(sign·2π·k·i/n). A sign of −1 gives the forward convention
// and +1 the backward one. It costs O(n) per bin, which is acceptable for the small sizes used
// here.
std::complex<double> naiveBin(const std::vector<double>& x, std::size_t k, double sign)
{
    std::complex<double> sum;
    const auto n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += x[i] * std::polar(1.0, sign * 2 * std::numbers::pi * static_cast<double>(k * i) / n);
    return sum;
}

} // namespace

TEST(FourierTransform, RealForwardGivesTheUnscaledBinsOfTheComplexTransform)
{
    const std::size_t n = 64;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.3 * static_cast<double>(i)) + 0.25 * std::cos(1.7 * static_cast<double>(i) + 0.2);

    RealFourierTransform real(n);
    ComplexFourierTransform complex(n, ComplexFourierTransform::Direction::forward);
    ASSERT_TRUE(real.isValid());
    ASSERT_TRUE(complex.isValid());
    for (std::size_t i = 0; i < n; ++i) {
        real.input()[i] = static_cast<float>(x[i]);
        complex.input()[i] = {static_cast<float>(x[i]), 0.0f};
    }
    real.execute();
    complex.execute();
    // Only bins 0 through n/2 are compared, the half that a real input determines. With n = 64
    // that is 33 bins, checked in both transforms.
    for (std::size_t k = 0; k <= n / 2; ++k) {
        auto expected = naiveBin(x, k, -1);
        // The buffers hold float, so the tolerance is 1e-4 and not double precision.
        EXPECT_NEAR(real.output()[k].real(), expected.real(), 1e-4) << k;
        EXPECT_NEAR(real.output()[k].imag(), expected.imag(), 1e-4) << k;
        EXPECT_NEAR(complex.output()[k].real(), expected.real(), 1e-4) << k;
        EXPECT_NEAR(complex.output()[k].imag(), expected.imag(), 1e-4) << k;
    }
}

TEST(FourierTransform, BackwardIsUnscaledWithAPositiveExponent)
{
    const std::size_t n = 16;
    ComplexFourierTransform backward(n, ComplexFourierTransform::Direction::backward);
    ASSERT_TRUE(backward.isValid());
    // A unit impulse in bin 1 must become exp(+2π·i/16) at each sample, with magnitude 1. A
    // transform that divided by n would give magnitudes of 1/16, and a negative exponent would
    // flip the sign of each imaginary part.
    backward.input()[1] = {1.0f, 0.0f};
    backward.execute();
    for (std::size_t i = 0; i < n; ++i) {
        auto expected = std::polar(1.0, 2 * std::numbers::pi * static_cast<double>(i) / n);
        EXPECT_NEAR(backward.output()[i].real(), expected.real(), 1e-6);
        EXPECT_NEAR(backward.output()[i].imag(), expected.imag(), 1e-6);
    }
}

TEST(FourierTransform, MovedFromTransformIsInvalid)
{
    RealFourierTransform a(32);
    RealFourierTransform b(std::move(a));
    EXPECT_TRUE(b.isValid());
    EXPECT_FALSE(a.isValid()); // NOLINT(bugprone-use-after-move)
    a.execute();               // harmless
}

#pragma once

#include <complex>
#include <cstddef>
#include <utility>

#include "measurement/spectrum/FftwPlan.h"

namespace viruro {

// An unscaled forward transform of n real samples: X[k] = Σ x[n]·e^(−2πi·k·n/N) for
// k = 0 … n/2, the same bins as the complex transform of a real signal. The plan and its
// buffers are made once; execute() allocates nothing.
class RealFourierTransform {
public:
    explicit RealFourierTransform(std::size_t size);
    RealFourierTransform(RealFourierTransform&& other) noexcept : size_(std::exchange(other.size_, 0)), plan_(std::move(other.plan_)) {}
    RealFourierTransform& operator=(RealFourierTransform&& other) noexcept
    {
        size_ = std::exchange(other.size_, 0);
        plan_ = std::move(other.plan_);
        return *this;
    }

    // False when FFTW could not make the plan; execute() then does nothing.
    bool isValid() const { return plan_.isValid(); }
    std::size_t size() const { return size_; }

    // n samples to fill before execute().
    float* input() { return static_cast<float*>(plan_.input()); }
    // n/2 + 1 bins after execute().
    const std::complex<float>* output() const { return static_cast<const std::complex<float>*>(plan_.output()); }

    void execute() { plan_.execute(); }

private:
    std::size_t size_ = 0;
    FftwPlan plan_;
};

} // namespace viruro

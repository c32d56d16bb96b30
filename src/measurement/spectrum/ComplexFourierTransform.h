#pragma once

#include <complex>
#include <cstddef>
#include <utility>

#include "measurement/spectrum/FftwPlan.h"

namespace viruro {

// An unscaled complex transform of n points, forward (e^−) or backward (e^+). The plan and
// its buffers are made once; execute() allocates nothing.
class ComplexFourierTransform {
public:
    enum class Direction { forward, backward };

    ComplexFourierTransform(std::size_t size, Direction direction);
    ComplexFourierTransform(ComplexFourierTransform&& other) noexcept : size_(std::exchange(other.size_, 0)), plan_(std::move(other.plan_)) {}
    ComplexFourierTransform& operator=(ComplexFourierTransform&& other) noexcept
    {
        size_ = std::exchange(other.size_, 0);
        plan_ = std::move(other.plan_);
        return *this;
    }

    bool isValid() const { return plan_.isValid(); }
    std::size_t size() const { return size_; }

    std::complex<float>* input() { return static_cast<std::complex<float>*>(plan_.input()); }
    const std::complex<float>* output() const { return static_cast<const std::complex<float>*>(plan_.output()); }

    void execute() { plan_.execute(); }

private:
    std::size_t size_ = 0;
    FftwPlan plan_;
};

} // namespace viruro

#pragma once

#include <complex>
#include <cstddef>

namespace viruro {

// An unscaled forward transform of n real samples: X[k] = Σ x[n]·e^(−2πi·k·n/N) for
// k = 0 … n/2, the same bins as the complex transform of a real signal. The plan and its
// buffers are made once; execute() allocates nothing.
class RealFourierTransform {
public:
    explicit RealFourierTransform(std::size_t size);
    ~RealFourierTransform();
    RealFourierTransform(RealFourierTransform&& other) noexcept;
    RealFourierTransform& operator=(RealFourierTransform&& other) noexcept;
    RealFourierTransform(const RealFourierTransform&) = delete;
    RealFourierTransform& operator=(const RealFourierTransform&) = delete;

    // False when FFTW could not make the plan; execute() then does nothing.
    bool isValid() const { return plan_ != nullptr; }
    std::size_t size() const { return size_; }

    // n samples to fill before execute().
    float* input() { return input_; }
    // n/2 + 1 bins after execute().
    const std::complex<float>* output() const { return output_; }

    void execute();

private:
    void release();

    std::size_t size_ = 0;
    float* input_ = nullptr;
    std::complex<float>* output_ = nullptr;
    void* plan_ = nullptr;
};

} // namespace viruro

#pragma once

#include <complex>
#include <cstddef>

namespace viruro {

// An unscaled complex transform of n points, forward (e^−) or backward (e^+). The plan and
// its buffers are made once; execute() allocates nothing.
class ComplexFourierTransform {
public:
    enum class Direction { forward, backward };

    ComplexFourierTransform(std::size_t size, Direction direction);
    ~ComplexFourierTransform();
    ComplexFourierTransform(ComplexFourierTransform&& other) noexcept;
    ComplexFourierTransform& operator=(ComplexFourierTransform&& other) noexcept;
    ComplexFourierTransform(const ComplexFourierTransform&) = delete;
    ComplexFourierTransform& operator=(const ComplexFourierTransform&) = delete;

    bool isValid() const { return plan_ != nullptr; }
    std::size_t size() const { return size_; }

    std::complex<float>* input() { return input_; }
    const std::complex<float>* output() const { return output_; }

    void execute();

private:
    void release();

    std::size_t size_ = 0;
    std::complex<float>* input_ = nullptr;
    std::complex<float>* output_ = nullptr;
    void* plan_ = nullptr;
};

} // namespace viruro

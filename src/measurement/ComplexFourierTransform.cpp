/*
 * Owns one FFTW single-precision plan with its two aligned buffers, made under the shared planner
 * mutex and freed the same way. A move hands all three over and leaves the source empty, so only
 * one object ever frees them.
 */
#include "measurement/ComplexFourierTransform.h"

#include <algorithm>
#include <utility>

#include <fftw3.h>

#include "measurement/FftwPlanner.h"

namespace viruro {

ComplexFourierTransform::ComplexFourierTransform(std::size_t size, Direction direction) : size_(size)
{
    if (size < 1)
        return;
    // FFTW's planning and plan destruction are not thread-safe, hence the shared lock; execution
    // needs none.
    std::lock_guard lock(FftwPlanner::mutex());
    input_ = reinterpret_cast<std::complex<float>*>(fftwf_malloc(sizeof(fftwf_complex) * size));
    output_ = reinterpret_cast<std::complex<float>*>(fftwf_malloc(sizeof(fftwf_complex) * size));
    // On a failed allocation the plan stays null, isValid() reports false, and release frees
    // whichever buffer was made.
    if (input_ == nullptr || output_ == nullptr)
        return;
    // Zeroed so a reader of input or output never sees uninitialised values.
    std::fill_n(input_, size, std::complex<float>());
    std::fill_n(output_, size, std::complex<float>());
    // FFTW_MEASURE would take seconds at the largest sizes; plans are made at run time.
    plan_ = fftwf_plan_dft_1d(static_cast<int>(size), reinterpret_cast<fftwf_complex*>(input_),
        reinterpret_cast<fftwf_complex*>(output_), direction == Direction::forward ? FFTW_FORWARD : FFTW_BACKWARD,
        FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
}

ComplexFourierTransform::~ComplexFourierTransform()
{
    release();
}

ComplexFourierTransform::ComplexFourierTransform(ComplexFourierTransform&& other) noexcept
    : size_(std::exchange(other.size_, 0))
    , input_(std::exchange(other.input_, nullptr))
    , output_(std::exchange(other.output_, nullptr))
    , plan_(std::exchange(other.plan_, nullptr))
{
}

ComplexFourierTransform& ComplexFourierTransform::operator=(ComplexFourierTransform&& other) noexcept
{
    if (this != &other) {
        // Frees this object's own plan and buffers before taking the other's.
        release();
        size_ = std::exchange(other.size_, 0);
        input_ = std::exchange(other.input_, nullptr);
        output_ = std::exchange(other.output_, nullptr);
        plan_ = std::exchange(other.plan_, nullptr);
    }
    return *this;
}

void ComplexFourierTransform::execute()
{
    if (plan_ != nullptr)
        fftwf_execute(static_cast<fftwf_plan>(plan_));
}

void ComplexFourierTransform::release()
{
    // With nothing to free, as after a move or with a zero size, the mutex is not taken.
    if (plan_ == nullptr && input_ == nullptr && output_ == nullptr)
        return;
    std::lock_guard lock(FftwPlanner::mutex());
    if (plan_ != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    fftwf_free(input_);
    fftwf_free(output_);
    plan_ = nullptr;
    input_ = nullptr;
    output_ = nullptr;
}

} // namespace viruro

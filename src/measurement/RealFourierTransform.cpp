/*
 * Wraps one FFTW single-precision real-to-complex plan together with the FFTW-allocated buffers it
 * runs on. The constructor allocates and plans; moves hand over all three, leaving the source
 * empty so its destructor frees nothing. Planning and freeing take FftwPlanner's mutex, while
 * execute does not.
 */
#include "measurement/RealFourierTransform.h"

#include <algorithm>
#include <utility>

#include <fftw3.h>

#include "measurement/FftwPlanner.h"

namespace viruro {

RealFourierTransform::RealFourierTransform(std::size_t size) : size_(size)
{
    // Below 2 samples nothing is allocated, so isValid is false and execute does nothing, though
    // size still reports the request.
    if (size < 2)
        return;
    std::lock_guard lock(FftwPlanner::mutex());
    input_ = static_cast<float*>(fftwf_malloc(sizeof(float) * size));
    output_ = reinterpret_cast<std::complex<float>*>(fftwf_malloc(sizeof(fftwf_complex) * (size / 2 + 1)));
    if (input_ == nullptr || output_ == nullptr)
        return;
    // Zeroed so both buffers hold defined values before the first fill and execute.
    std::fill_n(input_, size, 0.0f);
    std::fill_n(output_, size / 2 + 1, std::complex<float>());
    // FFTW_MEASURE would take seconds at the largest sizes; plans are made at run time.
    plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(size), input_, reinterpret_cast<fftwf_complex*>(output_),
        FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
}

RealFourierTransform::~RealFourierTransform()
{
    release();
}

RealFourierTransform::RealFourierTransform(RealFourierTransform&& other) noexcept
    : size_(std::exchange(other.size_, 0))
    , input_(std::exchange(other.input_, nullptr))
    , output_(std::exchange(other.output_, nullptr))
    , plan_(std::exchange(other.plan_, nullptr))
{
}

RealFourierTransform& RealFourierTransform::operator=(RealFourierTransform&& other) noexcept
{
    // Without this check a self-move would release the buffers and then take back the freed
    // pointers.
    if (this != &other) {
        release();
        size_ = std::exchange(other.size_, 0);
        input_ = std::exchange(other.input_, nullptr);
        output_ = std::exchange(other.output_, nullptr);
        plan_ = std::exchange(other.plan_, nullptr);
    }
    return *this;
}

void RealFourierTransform::execute()
{
    if (plan_ != nullptr)
        fftwf_execute(static_cast<fftwf_plan>(plan_));
}

void RealFourierTransform::release()
{
    // A moved-from or unallocated object returns here without taking the lock.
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

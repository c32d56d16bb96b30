#include "measurement/spectrum/ComplexFourierTransform.h"

#include <fftw3.h>

namespace viruro {

ComplexFourierTransform::ComplexFourierTransform(std::size_t size, Direction direction) : size_(size)
{
    if (size < 1)
        return;
    const int sign = direction == Direction::forward ? FFTW_FORWARD : FFTW_BACKWARD;
    // FFTW_MEASURE would take seconds at the largest sizes; plans are made at run time.
    plan_ = FftwPlan(sizeof(fftwf_complex) * size, sizeof(fftwf_complex) * size, [size, sign](void* input, void* output) {
        return static_cast<void*>(fftwf_plan_dft_1d(static_cast<int>(size), static_cast<fftwf_complex*>(input),
            static_cast<fftwf_complex*>(output), sign, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT));
    });
}

} // namespace viruro

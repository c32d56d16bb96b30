#include "measurement/spectrum/RealFourierTransform.h"

#include <fftw3.h>

namespace viruro {

RealFourierTransform::RealFourierTransform(std::size_t size) : size_(size)
{
    if (size < 2)
        return;
    // FFTW_MEASURE would take seconds at the largest sizes; plans are made at run time.
    plan_ = FftwPlan(sizeof(float) * size, sizeof(fftwf_complex) * (size / 2 + 1), [size](void* input, void* output) {
        return static_cast<void*>(fftwf_plan_dft_r2c_1d(static_cast<int>(size), static_cast<float*>(input),
            static_cast<fftwf_complex*>(output), FFTW_ESTIMATE | FFTW_PRESERVE_INPUT));
    });
}

} // namespace viruro

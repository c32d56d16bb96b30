#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "measurement/spectrum/ComplexFourierTransform.h"

namespace viruro {

struct MicrophoneCorrection;

// The 1023-tap FIR that undoes a microphone's response in the time domain. The taps are
// centred on tap 511, so the filtered signal lags its input by 511 samples. The filter
// keeps the last 1022 input samples between blocks, so consecutive blocks join seamlessly.
//
// Each output is the sliding dot product of the 1023 newest inputs with the taps; it is
// computed by overlap-save FFT convolution, two segments per complex transform (one in the
// real part, one in the imaginary part, which works because the taps are real). Scratch
// only ever grows, so a steady block size allocates nothing after the first block.
class CorrectionFilter {
public:
    static constexpr std::size_t kTapCount = 1023;
    static constexpr std::size_t kHistoryLength = kTapCount - 1;
    static constexpr std::size_t kDelay = 511;
    using Taps = std::array<float, kTapCount>;

    CorrectionFilter(const MicrophoneCorrection& correction, double sampleRate);

    CorrectionFilter(const CorrectionFilter& other);
    CorrectionFilter& operator=(const CorrectionFilter& other);
    CorrectionFilter(CorrectionFilter&&) noexcept = default;
    CorrectionFilter& operator=(CorrectionFilter&&) noexcept = default;

    // Linear-phase taps from the correction's inverse amplitude response (limited to ±20 dB
    // and evaluated between 20 Hz and 20 kHz), Blackman-windowed.
    static Taps design(const MicrophoneCorrection& correction, double sampleRate);

    const Taps& taps() const { return taps_; }

    // Filters one block; the result stays valid until the next call.
    std::span<const float> process(std::span<const float> block);

private:
    static constexpr std::size_t kTransformSize = 4096;
    static constexpr std::size_t kSegmentLength = kTransformSize - kHistoryLength;

    explicit CorrectionFilter(const Taps& taps);

    // Input at `position` relative to the current block; negative positions reach into the history.
    float inputAt(std::span<const float> block, std::ptrdiff_t position) const;
    void processDirectly(std::span<const float> block);
    void keepHistory(std::span<const float> block);

    Taps taps_{};
    std::array<float, kHistoryLength> history_{};
    std::vector<float> output_;
    // The spectrum of the time-reversed taps, scaled by 1 / kTransformSize.
    std::vector<std::complex<float>> kernel_;
    ComplexFourierTransform forward_;
    ComplexFourierTransform backward_;
};

} // namespace viruro

/*
 * design() builds the taps once by inverting the correction's response on an 8192-point grid and
 * windowing the result. The taps constructor turns them into a frequency-domain kernel. process()
 * then filters each block by overlap-save, or by the direct sum when the plans are invalid. After
 * every block, keepHistory() saves the newest 1022 inputs, which fillSegment() and inputAt() read
 * as the samples before the next block. Copies rebuild their transforms from the taps and carry
 * the history over.
 */
#include "measurement/filters/CorrectionFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "measurement/filters/MicrophoneCorrection.h"

namespace viruro {

namespace {

constexpr std::size_t kDesignSize = 8192;
constexpr double kLowestFrequency = 20;
constexpr double kHighestFrequency = 20000;
constexpr double kCorrectionLimit = 20; // dB

// The Blackman window over 1023 points with the denominator 1023 (not 1022), so neither
// end of the impulse response is weighted to exactly zero.
float blackman(std::size_t n)
{
    const double phase = 2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(CorrectionFilter::kTapCount);
    return static_cast<float>(0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase));
}

// Writes the 1022 samples before `start`, then `length` samples from `start`, then zeros,
// into every second float of `lane` (the real or the imaginary part of a complex buffer).
void fillSegment(float* lane, std::span<const float> history, std::span<const float> block, std::size_t start,
    std::size_t length, std::size_t transformSize)
{
    const std::size_t used = history.size() + length;
    std::size_t m = 0;
    // The segment starts `history.size() - start` samples into the history when start is small.
    for (std::size_t h = std::min(start, history.size()); m < history.size() - h; ++m)
        lane[2 * m] = history[h + m];
    // When start ≥ 1022 no history is used, and the samples before start come from the block
    // itself, from block[start − 1022] on.
    for (std::size_t p = start + m - history.size(); m < used; ++m, ++p)
        lane[2 * m] = block[p];
    for (; m < transformSize; ++m)
        lane[2 * m] = 0;
}

} // namespace

CorrectionFilter::CorrectionFilter(const MicrophoneCorrection& correction, double sampleRate)
    : CorrectionFilter(design(correction, sampleRate))
{
}

CorrectionFilter::CorrectionFilter(const Taps& taps)
    : taps_(taps)
    , forward_(kTransformSize, ComplexFourierTransform::Direction::forward)
    , backward_(kTransformSize, ComplexFourierTransform::Direction::backward)
{
    // With invalid plans kernel_ stays empty, and process() uses the direct sum instead.
    if (!forward_.isValid() || !backward_.isValid())
        return;
    // Convolving with the reversed taps is the sliding dot product with the taps.
    std::complex<float>* input = forward_.input();
    std::fill_n(input, kTransformSize, std::complex<float>());
    for (std::size_t m = 0; m < kTapCount; ++m)
        input[m] = taps_[kTapCount - 1 - m];
    forward_.execute();
    // Folding 1/N into the kernel makes the unnormalised backward transform return the true
    // convolution.
    const float scale = 1.0f / static_cast<float>(kTransformSize);
    kernel_.assign(forward_.output(), forward_.output() + kTransformSize);
    for (auto& bin : kernel_)
        bin *= scale;
}

CorrectionFilter::CorrectionFilter(const CorrectionFilter& other) : CorrectionFilter(other.taps_)
{
    // Copying the history keeps the copy's output continuous with the original's.
    history_ = other.history_;
}

CorrectionFilter& CorrectionFilter::operator=(const CorrectionFilter& other)
{
    // Copy-constructs, then move-assigns, so the transforms are rebuilt rather than shared.
    if (this != &other)
        *this = CorrectionFilter(other);
    return *this;
}

CorrectionFilter::Taps CorrectionFilter::design(const MicrophoneCorrection& correction, double sampleRate)
{
    Taps taps{};
    ComplexFourierTransform inverse(kDesignSize, ComplexFourierTransform::Direction::backward);
    if (!inverse.isValid()) {
        // Without a transform the taps are a unit impulse at tap 511: a pure 511-sample delay.
        taps[kDelay] = 1;
        return taps;
    }
    // A real, even spectrum, so the impulse response is real and zero-phase.
    std::complex<float>* spectrum = inverse.input();
    for (std::size_t k = 0; k <= kDesignSize / 2; ++k) {
        // Bin k lies at sampleRate·k/8192 Hz, about 5.86 Hz apart at 48000 Hz. Bins outside 20 Hz
        // to 20 kHz take the value at the nearer limit.
        double frequency = std::clamp(sampleRate * static_cast<double>(k) / static_cast<double>(kDesignSize),
            kLowestFrequency, kHighestFrequency);
        double decibels = std::clamp(correction.response(frequency), -kCorrectionLimit, kCorrectionLimit);
        // The amplitude is 10^(−dB/20); for example, a response of +6 dB gives about 0.5.
        auto amplitude = static_cast<float>(std::sqrt(std::pow(10.0, -decibels / 10.0)));
        spectrum[k] = amplitude;
        if (k >= 1 && k < kDesignSize / 2)
            spectrum[kDesignSize - k] = amplitude;
    }
    inverse.execute();
    const float scale = 1.0f / static_cast<float>(kDesignSize);
    // Tap 511 takes h[0]; taps 0 … 510 take h[−511 … −1] from the end of the transform.
    for (std::size_t i = 0; i < kTapCount; ++i)
        taps[i] = inverse.output()[(i + kDesignSize - kDelay) % kDesignSize].real() * scale * blackman(i);
    return taps;
}

std::span<const float> CorrectionFilter::process(std::span<const float> block)
{
    const std::size_t n = block.size();
    // An empty block leaves the history untouched.
    if (n == 0)
        return {};
    if (output_.size() < n)
        output_.resize(n);
    if (kernel_.empty()) {
        processDirectly(block);
    } else {
        float* lanes = reinterpret_cast<float*>(forward_.input());
        for (std::size_t offset = 0; offset < n;) {
            // Each transform carries up to two segments of 3074 new samples. A block of 512 uses
            // only the real lane, and its imaginary output is discarded.
            const std::size_t first = std::min(kSegmentLength, n - offset);
            const std::size_t second = std::min(kSegmentLength, n - offset - first);
            fillSegment(lanes, history_, block, offset, first, kTransformSize);
            fillSegment(lanes + 1, history_, block, offset + first, second, kTransformSize);
            forward_.execute();
            const std::complex<float>* spectrum = forward_.output();
            std::complex<float>* product = backward_.input();
            for (std::size_t k = 0; k < kTransformSize; ++k)
                product[k] = spectrum[k] * kernel_[k];
            backward_.execute();
            // The first 1022 outputs of each segment wrap around in the circular convolution; from
            // index 1022 on they match the direct sum over positions start + i − 1022 … start + i.
            const std::complex<float>* filtered = backward_.output() + kHistoryLength;
            for (std::size_t i = 0; i < first; ++i)
                output_[offset + i] = filtered[i].real();
            for (std::size_t i = 0; i < second; ++i)
                output_[offset + first + i] = filtered[i].imag();
            offset += first + second;
        }
    }
    // The history is updated only after all segments are done, because fillSegment reads the
    // previous block's tail from it.
    keepHistory(block);
    return {output_.data(), n};
}

float CorrectionFilter::inputAt(std::span<const float> block, std::ptrdiff_t position) const
{
    // Position −1 is history_[1021], the newest sample of the previous block.
    return position < 0 ? history_[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(kHistoryLength) + position)]
                        : block[static_cast<std::size_t>(position)];
}

// Only when FFTW could not make its plans.
void CorrectionFilter::processDirectly(std::span<const float> block)
{
    // Costs 1023 multiplications per sample, the same sums that the overlap-save path computes.
    const auto history = static_cast<std::ptrdiff_t>(kHistoryLength);
    for (std::size_t i = 0; i < block.size(); ++i) {
        float sum = 0;
        for (std::size_t p = 0; p < kTapCount; ++p)
            sum += inputAt(block, static_cast<std::ptrdiff_t>(i + p) - history) * taps_[p];
        output_[i] = sum;
    }
}

void CorrectionFilter::keepHistory(std::span<const float> block)
{
    const std::size_t n = block.size();
    if (n >= kHistoryLength) {
        std::copy(block.end() - static_cast<std::ptrdiff_t>(kHistoryLength), block.end(), history_.begin());
        return;
    }
    // Shorter blocks shift the history left by n and append the block. For n = 256, the newest 766
    // old samples are kept, followed by the 256 new ones.
    std::copy(history_.begin() + static_cast<std::ptrdiff_t>(n), history_.end(), history_.begin());
    std::copy(block.begin(), block.end(), history_.end() - static_cast<std::ptrdiff_t>(n));
}

} // namespace viruro

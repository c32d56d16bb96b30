#pragma once

#include <span>
#include <vector>

struct SwrContext;

namespace viruro {

// Converts mono float audio from one sample rate to another with FFmpeg's resampler. The
// filter holds back a few samples from each call for the next one.
class SampleRateConverter {
public:
    // Throws AacFileError when the resampler refuses the rates.
    SampleRateConverter(int inputRate, int outputRate);
    ~SampleRateConverter();

    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    int inputRate() const { return inputRate_; }
    int outputRate() const { return outputRate_; }

    // Replaces `out` with the converted samples that are ready. Throws AacFileError when the
    // conversion fails.
    void convert(std::span<const float> in, std::vector<float>& out);

private:
    int inputRate_;
    int outputRate_;
    SwrContext* context_ = nullptr;
};

} // namespace viruro

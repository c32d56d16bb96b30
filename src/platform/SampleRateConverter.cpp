/*
 * Wraps one swresample context set up for mono float at two rates. The constructor builds and
 * initialises the context, freeing it and throwing on failure. convert() sizes `out` to the most
 * samples the context could give for this input, converts, and shrinks `out` to the count
 * produced. The context can keep samples between calls, so one call's output need not match its
 * input length.
 */
#include "platform/SampleRateConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/AacFileError.h"
#include "platform/FfmpegLog.h"

namespace viruro {

SampleRateConverter::SampleRateConverter(int inputRate, int outputRate)
    : inputRate_(inputRate)
    , outputRate_(outputRate)
{
    FfmpegLog::showErrorsOnly();
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    int result = swr_alloc_set_opts2(&context_, &mono, AV_SAMPLE_FMT_FLT, outputRate, &mono, AV_SAMPLE_FMT_FLT,
        inputRate, 0, nullptr);
    if (result >= 0)
        result = swr_init(context_);
    if (result < 0) {
        // The context is freed here because the destructor never runs after the constructor
        // throws.
        swr_free(&context_);
        throw AacFileError::fromCode("Couldn't convert the sample rate", result);
    }
}

SampleRateConverter::~SampleRateConverter()
{
    swr_free(&context_);
}

void SampleRateConverter::convert(std::span<const float> in, std::vector<float>& out)
{
    const int count = static_cast<int>(in.size());
    // The result counts the samples held back from earlier calls as well as the new input.
    const int capacity = swr_get_out_samples(context_, count);
    if (capacity < 0)
        throw AacFileError::fromCode("Couldn't convert the sample rate", capacity);
    out.resize(static_cast<std::size_t>(capacity));
    auto* output = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* input = reinterpret_cast<const std::uint8_t*>(in.data());
    const int converted = swr_convert(context_, &output, capacity, &input, count);
    if (converted < 0)
        throw AacFileError::fromCode("Couldn't convert the sample rate", converted);
    // `out` ends with only the samples produced, which can be fewer than capacity.
    out.resize(static_cast<std::size_t>(converted));
}

} // namespace viruro

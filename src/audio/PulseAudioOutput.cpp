#include "audio/PulseAudioOutput.h"

#include <algorithm>
#include <cmath>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/stream.h>

#include "audio/PulseContext.h"

namespace viruro {

namespace {

// How far ahead of the listener the stream is filled.
constexpr pa_usec_t targetLatency = 100'000;

} // namespace

PulseAudioOutput::PulseAudioOutput(std::shared_ptr<PulseContext> pulse)
    : pulse_(std::move(pulse))
{
}

PulseAudioOutput::~PulseAudioOutput()
{
    stop();
}

std::optional<std::string> PulseAudioOutput::start(PlaybackSource source, double sampleRate)
{
    stop();
    PulseContext::Lock lock(*pulse_);
    pa_context* context = pulse_->connectedContext();
    if (context == nullptr)
        return "No sound server answers";

    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.channels = 1;
    spec.rate = sampleRate > 0 && sampleRate <= PA_RATE_MAX ? static_cast<std::uint32_t>(std::lround(sampleRate)) : 0;
    if (pa_sample_spec_valid(&spec) == 0)
        return "The sound server can't play audio at this sample rate";

    stream_ = pa_stream_new(context, "Replay", &spec, nullptr);
    if (stream_ == nullptr)
        return pulse_->lastError();
    source_ = std::move(source);
    sampleRate_ = spec.rate;
    written_ = 0;
    sourceEnded_ = false;
    drained_ = false;
    pa_stream_set_state_callback(stream_, &PulseAudioOutput::streamStateChanged, this);
    pa_stream_set_write_callback(stream_, &PulseAudioOutput::streamWritable, this);

    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(targetLatency, &spec));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        std::string error = pulse_->lastError();
        releaseStream();
        return error;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY)
            return std::nullopt;
        if (!PA_STREAM_IS_GOOD(state)) {
            std::string error = pulse_->lastError();
            releaseStream();
            return error;
        }
        pulse_->wait();
    }
}

void PulseAudioOutput::stop()
{
    PulseContext::Lock lock(*pulse_);
    releaseStream();
}

std::optional<std::int64_t> PulseAudioOutput::playedSamples()
{
    PulseContext::Lock lock(*pulse_);
    if (stream_ == nullptr)
        return std::nullopt;
    pa_usec_t heard = 0;
    if (pa_stream_get_time(stream_, &heard) < 0)
        return std::nullopt; // no timing yet
    if (drained_)
        return std::nullopt;
    const auto samples = static_cast<std::int64_t>(double(heard) * sampleRate_ / 1e6);
    return std::min(samples, written_);
}

void PulseAudioOutput::setVolume(float volume)
{
    volume_.store(std::clamp(volume, 0.0f, 1.0f));
}

void PulseAudioOutput::streamStateChanged(pa_stream*, void* self)
{
    static_cast<PulseAudioOutput*>(self)->pulse_->signal();
}

void PulseAudioOutput::streamWritable(pa_stream* stream, size_t bytes, void* self)
{
    auto* output = static_cast<PulseAudioOutput*>(self);
    if (output->sourceEnded_)
        return;
    void* buffer = nullptr;
    if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || buffer == nullptr)
        return;
    const std::span<float> out(static_cast<float*>(buffer), bytes / sizeof(float));
    const std::size_t given = output->source_(out);
    if (given == 0) {
        pa_stream_cancel_write(stream);
    } else {
        const float volume = output->volume_.load(std::memory_order_relaxed);
        if (volume != 1.0f)
            for (float& sample : out.first(given))
                sample *= volume;
        pa_stream_write(stream, buffer, given * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
        output->written_ += static_cast<std::int64_t>(given);
    }
    if (given < out.size()) {
        // The end: playing stops being reported once the last sample was heard.
        output->sourceEnded_ = true;
        output->drain_ = pa_stream_drain(stream, &PulseAudioOutput::streamDrained, self);
    }
}

void PulseAudioOutput::streamDrained(pa_stream*, int, void* self)
{
    static_cast<PulseAudioOutput*>(self)->drained_ = true;
}

void PulseAudioOutput::releaseStream()
{
    if (drain_ != nullptr) {
        pa_operation_cancel(drain_);
        pa_operation_unref(drain_);
        drain_ = nullptr;
    }
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    source_ = nullptr;
}

} // namespace viruro

#include "audio/PulseAudioOutput.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/stream.h>

#include "audio/AudioLog.h"
#include "audio/PulseContext.h"
#include "common/NumberText.h"
#include "platform/MainThread.h"

namespace viruro {

struct PulseAudioOutput::Notice {
    std::function<void(const std::string&)> handler;
    std::uint64_t startNumber = 0;
};

namespace {

// How far ahead of the listener the stream is filled.
constexpr pa_usec_t targetLatency = 100'000;
// How far ahead of the stream the feeder decodes, and how much of that start() decodes
// itself, so the first request of the server finds samples waiting.
constexpr double aheadSeconds = 1.0;
constexpr double primedSeconds = 0.25;
constexpr std::size_t chunkSamples = 4096;

std::string describe(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown error";
    }
}

} // namespace

PulseAudioOutput::PulseAudioOutput(std::shared_ptr<PulseContext> pulse)
    : pulse_(std::move(pulse)), notice_(std::make_shared<Notice>())
{
    PulseContext::Lock lock(*pulse_);
    pulse_->addConnectionObserver(this, [this] { connectionChanged(); });
    // Connected ahead, the first start plays at once.
    pulse_->contextIfConnected();
}

PulseAudioOutput::~PulseAudioOutput()
{
    stop();
    PulseContext::Lock lock(*pulse_);
    pulse_->removeConnectionObserver(this);
}

void PulseAudioOutput::setFailureHandler(std::function<void(const std::string& error)> handler)
{
    notice_->handler = std::move(handler);
}

std::optional<std::string> PulseAudioOutput::start(PlaybackSource source, double sampleRate)
{
    stop();
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.channels = 1;
    spec.rate = sampleRate > 0 && sampleRate <= PA_RATE_MAX ? static_cast<std::uint32_t>(std::lround(sampleRate)) : 0;
    if (pa_sample_spec_valid(&spec) == 0)
        return "The sound server can't play audio at this sample rate";

    // The samples wait in the ring before the stream exists: the first request of the
    // server is answered at once.
    source_ = std::move(source);
    ring_ = std::make_unique<LockFreeRing<float>>(static_cast<std::size_t>(aheadSeconds * spec.rate) + chunkSamples);
    chunk_.assign(chunkSamples, 0.0f);
    sourceEnded_ = false;
    stopping_ = false;
    underrunSamples_ = 0;
    try {
        const auto primed = static_cast<std::size_t>(primedSeconds * spec.rate);
        while (ring_->capacity() - ring_->writable() < primed && pull()) {
        }
    } catch (...) {
        source_ = nullptr;
        return "The audio couldn't be read: " + describe(std::current_exception());
    }
    if (!sourceEnded_.load(std::memory_order_relaxed)) {
        try {
            feeder_ = std::thread([this] { feed(); });
        } catch (const std::system_error& error) {
            source_ = nullptr;
            return error.what();
        }
        pthread_setname_np(feeder_.native_handle(), "viruro-replay");
    }

    const std::uint64_t number = ++notice_->startNumber;
    PulseContext::Lock lock(*pulse_);
    spec_ = spec;
    sampleRate_ = spec.rate;
    written_ = 0;
    allWritten_ = false;
    failed_ = false;
    drained_ = false;
    startNumber_ = number;
    awaitingServer_ = true;
    startDeadline_ = pulse_->startTimer(pulse_->deadline(), &PulseAudioOutput::startDeadlinePassed, this);
    if (startDeadline_ == nullptr) {
        // Without the server's main loop there is nothing to wait on.
        fail("No sound server answers");
        return std::nullopt;
    }
    // Otherwise the stream opens once the server answers.
    if (pa_context* context = pulse_->contextIfConnected())
        openStream(context);
    return std::nullopt;
}

// With the lock held.
void PulseAudioOutput::openStream(pa_context* context)
{
    stream_ = pa_stream_new(context, "Replay", &spec_, nullptr);
    if (stream_ == nullptr) {
        fail(pulse_->lastError());
        return;
    }
    pa_stream_set_state_callback(stream_, &PulseAudioOutput::streamStateChanged, this);
    pa_stream_set_write_callback(stream_, &PulseAudioOutput::streamWritable, this);

    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(targetLatency, &spec_));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        const std::string error = pulse_->lastError();
        releaseStream();
        fail(error);
    }
}

// On the server's thread, with the lock held: an attempt to connect ended, or the
// connection was lost.
void PulseAudioOutput::connectionChanged() noexcept
{
    // Once the stream exists, its own state tells.
    if (!awaitingServer_ || stream_ != nullptr)
        return;
    if (pulse_->isConnected())
        openStream(pulse_->contextIfConnected());
    else if (!pulse_->isConnecting())
        fail("No sound server answers");
}

void PulseAudioOutput::startDeadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) noexcept
{
    auto* output = static_cast<PulseAudioOutput*>(self);
    PulseContext& pulse = *output->pulse_;
    pulse.cancelTimer(output->startDeadline_);
    if (!output->awaitingServer_)
        return;
    if (output->stream_ == nullptr) {
        output->fail("No sound server answers");
        return;
    }
    // A server that connected but does not open the stream has stopped answering.
    output->releaseStream();
    try {
        pulse.giveUp();
        output->fail(pulse.timeoutError());
    } catch (...) {
        output->fail("The sound server didn't answer in time");
    }
}

// With the lock held: the playback of the current start cannot go on.
void PulseAudioOutput::fail(const std::string& error) noexcept
{
    awaitingServer_ = false;
    failed_ = true;
    pulse_->cancelTimer(startDeadline_);
    try {
        std::weak_ptr<Notice> weakNotice = notice_;
        MainThread::post([weakNotice, number = startNumber_, error] {
            // A failure of a start that was replaced or stopped since is no one's business.
            if (auto notice = weakNotice.lock(); notice && notice->startNumber == number && notice->handler)
                notice->handler(error);
        });
    } catch (const std::exception& exception) {
        qCCritical(audioLog) << "A playback notice was lost:" << exception.what();
    }
}

void PulseAudioOutput::stop()
{
    ++notice_->startNumber;
    {
        PulseContext::Lock lock(*pulse_);
        awaitingServer_ = false;
        pulse_->cancelTimer(startDeadline_);
        releaseStream();
    }
    // The server's callback is gone: only the feeder may still touch the ring.
    stopFeeder();
    source_ = nullptr;
    if (const std::int64_t silence = underrunSamples_.exchange(0); silence > 0 && sampleRate_ > 0)
        qCWarning(audioLog).noquote() << QStringLiteral("Replay fell behind: %1 s of silence were played")
                                             .arg(QString::fromStdString(NumberText::fixed(double(silence) / sampleRate_, 3)));
}

std::optional<std::int64_t> PulseAudioOutput::playedSamples()
{
    PulseContext::Lock lock(*pulse_);
    if (stream_ == nullptr || awaitingServer_ || failed_ || drained_)
        return std::nullopt;
    pa_usec_t heard = 0;
    if (pa_stream_get_time(stream_, &heard) < 0)
        return std::nullopt; // no timing yet
    const auto samples = static_cast<std::int64_t>(double(heard) * sampleRate_ / 1e6);
    return std::min(samples, written_);
}

void PulseAudioOutput::setVolume(float volume)
{
    volume_.store(std::clamp(volume, 0.0f, 1.0f));
}

// Decodes ahead until the ring is full, then waits for the server's callback to make room.
void PulseAudioOutput::feed() noexcept
{
    try {
        while (!stopping_.load(std::memory_order_acquire)) {
            const std::uint32_t seen = room_.load(std::memory_order_acquire);
            if (ring_->writable() >= chunk_.size()) {
                if (!pull())
                    return;
                continue;
            }
            room_.wait(seen, std::memory_order_acquire);
        }
    } catch (...) {
        // What was decoded still plays; the replay then ends as at the end of its audio.
        qCCritical(audioLog).noquote() << "Replay audio stopped:" << QString::fromStdString(describe(std::current_exception()));
        sourceEnded_.store(true, std::memory_order_release);
    }
}

// Moves one chunk of the source into the ring; false once the source has ended.
bool PulseAudioOutput::pull()
{
    const std::size_t given = std::min(source_(chunk_), chunk_.size());
    ring_->write(chunk_.data(), given);
    if (given < chunk_.size()) {
        sourceEnded_.store(true, std::memory_order_release);
        return false;
    }
    return true;
}

void PulseAudioOutput::stopFeeder()
{
    if (!feeder_.joinable())
        return;
    stopping_.store(true, std::memory_order_release);
    room_.fetch_add(1, std::memory_order_release);
    room_.notify_all();
    feeder_.join();
}

void PulseAudioOutput::streamStateChanged(pa_stream* stream, void* self) noexcept
{
    auto* output = static_cast<PulseAudioOutput*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
        output->awaitingServer_ = false;
        output->pulse_->cancelTimer(output->startDeadline_);
    } else if (!PA_STREAM_IS_GOOD(state) && !output->failed_) {
        // Refused at the start, or gone with the server while playing.
        output->fail(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
    }
}

void PulseAudioOutput::streamWritable(pa_stream* stream, size_t bytes, void* self) noexcept
{
    auto* output = static_cast<PulseAudioOutput*>(self);
    try {
        output->fill(stream, bytes);
    } catch (...) {
        output->failStream(stream, "the stream could not be filled");
    }
}

void PulseAudioOutput::fill(pa_stream* stream, std::size_t bytes)
{
    if (allWritten_ || failed_)
        return;
    void* buffer = nullptr;
    if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || buffer == nullptr) {
        failStream(stream, pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
        return;
    }
    const std::span<float> out(static_cast<float*>(buffer), bytes / sizeof(float));
    // Read before the ring: once the source has ended, the ring holds all that is left.
    const bool ended = sourceEnded_.load(std::memory_order_acquire);
    const std::size_t taken = ring_->read(out.data(), out.size());
    room_.fetch_add(1, std::memory_order_release);
    room_.notify_one();

    std::size_t given = taken;
    if (taken < out.size() && !ended) {
        // The feeder fell behind: silence keeps the stream going until it catches up.
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(taken), out.end(), 0.0f);
        underrunSamples_.fetch_add(static_cast<std::int64_t>(out.size() - taken), std::memory_order_relaxed);
        given = out.size();
    }
    if (given == 0) {
        pa_stream_cancel_write(stream);
    } else {
        const float volume = volume_.load(std::memory_order_relaxed);
        if (volume != 1.0f)
            for (float& sample : out.first(given))
                sample *= volume;
        if (pa_stream_write(stream, buffer, given * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            failStream(stream, pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
            return;
        }
        written_ += static_cast<std::int64_t>(given);
    }
    if (given < out.size()) {
        // The end: playing stops being reported once the last sample was heard.
        allWritten_ = true;
        drain_ = pa_stream_drain(stream, &PulseAudioOutput::streamDrained, this);
        if (drain_ == nullptr)
            drained_ = true;
    }
}

void PulseAudioOutput::failStream(pa_stream* stream, const char* what) noexcept
{
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (pa_operation* cork = pa_stream_cork(stream, 1, nullptr, nullptr))
        pa_operation_unref(cork);
    try {
        qCCritical(audioLog) << "Replay audio stopped:" << what;
        fail(what);
    } catch (...) {
    }
}

void PulseAudioOutput::streamDrained(pa_stream*, int, void* self) noexcept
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
}

} // namespace viruro

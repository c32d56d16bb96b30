#include "audio/PulseCaptureEngine.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/stream.h>

#include "audio/AudioLog.h"
#include "audio/PulseContext.h"
#include "common/NumberText.h"
#include "platform/MainThread.h"

namespace viruro {

struct PulseCaptureEngine::Notice {
    std::function<void()> handler;
};

namespace {

// How much audio the ring holds when the capture thread falls behind.
constexpr double kRingSeconds = 2.0;

// std::atomic's wait spins and yields before it sleeps, which suits short waits; the capture
// thread waits a whole buffer (a tenth of a second) at a time, so it goes to sleep at once.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

void sleepUnlessChanged(std::atomic<std::uint32_t>& word, std::uint32_t seen) noexcept
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void wakeSleeper(std::atomic<std::uint32_t>& word) noexcept
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

PulseCaptureEngine::PulseCaptureEngine(std::shared_ptr<PulseContext> pulse, AudioDeviceCatalog& catalog,
    QString uid, AudioDeviceCatalog::SourceFormat format)
    : pulse_(std::move(pulse)), catalog_(catalog), uid_(std::move(uid)), format_(format),
      notice_(std::make_shared<Notice>())
{
}

PulseCaptureEngine::~PulseCaptureEngine()
{
    stop();
}

AudioFormat PulseCaptureEngine::inputFormat()
{
    // Until capture starts, the format it will use; afterwards the source's current one, so a
    // change can be told from the running capture.
    if (!started_)
        return {format_.channelCount, format_.sampleRate, true};
    const auto current = catalog_.sourceFormat(uid_);
    if (!current)
        return {0, 0, true};
    return {current->channelCount, current->sampleRate, true};
}

std::optional<std::string> PulseCaptureEngine::installTap(std::int64_t bufferFrames, CaptureTap tap)
{
    if (bufferFrames < 1 || format_.channelCount < 1)
        return "no audio to deliver in buffers of " + NumberText::integer(bufferFrames) + " frames";
    stopCaptureThread();
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    const auto frames = static_cast<std::size_t>(bufferFrames);
    const double ringFrames = std::max(format_.sampleRate * kRingSeconds, 4.0 * static_cast<double>(frames));
    bufferFrames_ = bufferFrames;
    tap_ = std::move(tap);
    ring_ = std::make_unique<LockFreeRing<float>>(static_cast<std::size_t>(ringFrames) * channels);
    block_.assign(frames * channels, 0.0f);
    blockSamples_ = block_.size();
    stopping_ = false;
    tapFailed_ = false;
    framesLost_ = 0;
    framesLostSoFar_ = 0;
    try {
        captureThread_ = std::thread([this] { captureLoop(); });
    } catch (const std::system_error& error) {
        return error.what();
    }
    pthread_setname_np(captureThread_.native_handle(), "viruro-capture");
    return std::nullopt;
}

std::optional<AudioEngineError> PulseCaptureEngine::start()
{
    const auto rate = NumberText::truncatedInteger(format_.sampleRate);
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate ? static_cast<std::uint32_t>(*rate) : 0u,
        static_cast<std::uint8_t>(format_.channelCount)};
    if (!rate || format_.channelCount < 1 || format_.channelCount > static_cast<int>(PA_CHANNELS_MAX)
        || !pa_sample_spec_valid(&spec))
        return AudioEngineError{false, "the format " + NumberText::integer(format_.channelCount) + " ch @ "
                + NumberText::shortest(format_.sampleRate) + " Hz cannot be captured"};

    PulseContext::Lock lock(*pulse_);
    releaseStream();
    pa_context* context = pulse_->connectedContext();
    if (context == nullptr)
        return AudioEngineError{false, pulse_->lastError()};
    stream_ = pa_stream_new(context, "Measurement", &spec, &format_.channelMap);
    if (stream_ == nullptr)
        return AudioEngineError{false, pulse_->lastError()};
    pa_stream_set_state_callback(stream_, &PulseCaptureEngine::streamStateChanged, this);
    pa_stream_set_read_callback(stream_, &PulseCaptureEngine::streamReadable, this);
    pa_stream_set_moved_callback(
        stream_, [](pa_stream*, void* self) noexcept { static_cast<PulseCaptureEngine*>(self)->announceChange(); },
        this);

    // Fragments of the tap's size keep the latency at one buffer. The stream must never be
    // moved to another source: a measurement of another microphone would look valid.
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(bufferFrames_ * static_cast<std::int64_t>(pa_frame_size(&spec)));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const std::string device = uid_.toStdString();
    if (pa_stream_connect_record(stream_, device.c_str(), &attributes, flags) < 0) {
        const int error = pa_context_errno(context);
        releaseStream();
        return AudioEngineError{error == PA_ERR_NOENTITY, pa_strerror(error)};
    }
    const PulseContext::Deadline deadline = pulse_->deadline();
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            const int error = pa_context_errno(context);
            releaseStream();
            return AudioEngineError{error == PA_ERR_NOENTITY, pa_strerror(error)};
        }
        if (!pulse_->waitUntil(deadline)) {
            // A server that does not answer has no device to offer.
            releaseStream();
            pulse_->giveUp();
            return AudioEngineError{true, pulse_->timeoutError()};
        }
    }
    const char* connected = pa_stream_get_device_name(stream_);
    if (connected == nullptr || device != connected) {
        releaseStream();
        return AudioEngineError{true, "the server connected another source"};
    }
    started_ = true;
    return std::nullopt;
}

bool PulseCaptureEngine::isRunning()
{
    if (tapFailed_.load(std::memory_order_acquire))
        return false;
    PulseContext::Lock lock(*pulse_);
    return stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY;
}

void PulseCaptureEngine::stop()
{
    {
        PulseContext::Lock lock(*pulse_);
        releaseStream();
    }
    stopCaptureThread();
    started_ = false;
}

void PulseCaptureEngine::setConfigurationChangeHandler(std::function<void()> handler)
{
    notice_->handler = std::move(handler);
}

void PulseCaptureEngine::streamStateChanged(pa_stream* stream, void* self) noexcept
{
    auto* engine = static_cast<PulseCaptureEngine*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(state) && engine->started_)
        engine->announceChange();
    engine->pulse_->signal();
}

void PulseCaptureEngine::streamReadable(pa_stream* stream, size_t readable, void* self) noexcept
{
    auto* engine = static_cast<PulseCaptureEngine*>(self);
    if (!engine->ring_)
        return;
    const auto channels = static_cast<std::size_t>(engine->format_.channelCount);
    // `readable` is all the stream holds: taking exactly that much spares the call that
    // would only find the stream empty.
    std::size_t remaining = readable;
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (remaining > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        // A hole (no data) is skipped: zeros would pull the level down.
        if (data != nullptr) {
            const std::size_t arrived = bytes / sizeof(float) / channels;
            // Only whole frames, so the channels never slip when the ring is full.
            const std::size_t kept = std::min(arrived, engine->ring_->writable() / channels);
            engine->ring_->write(static_cast<const float*>(data), kept * channels);
            if (kept < arrived) {
                const auto lost = static_cast<std::int64_t>(arrived - kept);
                engine->framesLost_.fetch_add(lost, std::memory_order_relaxed);
                engine->framesLostSoFar_.fetch_add(lost, std::memory_order_relaxed);
            }
        }
        // A fragment that cannot be dropped would be peeked again for ever.
        if (pa_stream_drop(stream) < 0)
            break;
        remaining -= std::min(remaining, bytes);
    }
    // The server hands audio over in pieces of a few milliseconds; the capture thread only
    // has work once a whole buffer is there, so it is woken only then.
    if (engine->ring_->capacity() - engine->ring_->writable() >= engine->blockSamples_)
        engine->wake();
}

void PulseCaptureEngine::wake() noexcept
{
    wakeups_.fetch_add(1, std::memory_order_release);
    wakeSleeper(wakeups_);
}

void PulseCaptureEngine::announceChange() noexcept
{
    std::weak_ptr<Notice> weakNotice = notice_;
    try {
        MainThread::post([weakNotice] {
            if (auto notice = weakNotice.lock(); notice && notice->handler)
                notice->handler();
        });
    } catch (const std::exception& error) {
        qCCritical(audioLog) << "A capture notice was lost:" << error.what();
    }
}

void PulseCaptureEngine::releaseStream()
{
    if (stream_ == nullptr)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_moved_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseCaptureEngine::captureLoop()
{
    const std::size_t blockSize = blockSamples_;
    while (!stopping_.load(std::memory_order_acquire)) {
        // Read before looking at the ring: audio written after the look also changes the
        // count, so the wait below cannot miss it.
        const std::uint32_t seen = wakeups_.load(std::memory_order_acquire);
        if (ring_->readable() >= blockSize) {
            ring_->read(block_.data(), blockSize);
            // Frames lost while the ring was full go with the next whole buffer. They were
            // lost after what the ring still held, so the gap may be placed up to the ring's
            // length early; its length is exact.
            const std::int64_t lost = framesLost_.exchange(0, std::memory_order_relaxed);
            try {
                tap_(CapturedBuffer{block_.data(), bufferFrames_, format_.channelCount, lost});
            } catch (...) {
                failCapture(std::current_exception());
                return;
            }
            continue;
        }
        sleepUnlessChanged(wakeups_, seen);
    }
}

void PulseCaptureEngine::failCapture(std::exception_ptr exception) noexcept
{
    try {
        std::rethrow_exception(std::move(exception));
    } catch (const std::exception& error) {
        qCCritical(audioLog) << "Capture stopped:" << error.what();
    } catch (...) {
        qCCritical(audioLog) << "Capture stopped by an unknown error";
    }
    tapFailed_.store(true, std::memory_order_release);
    announceChange();
}

void PulseCaptureEngine::stopCaptureThread()
{
    if (!captureThread_.joinable())
        return;
    stopping_.store(true, std::memory_order_release);
    wake();
    captureThread_.join();
}

} // namespace viruro

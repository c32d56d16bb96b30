#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include <QString>

#include "audio/AudioDeviceCatalog.h"
#include "audio/AudioEngine.h"
#include "common/LockFreeRing.h"

struct pa_stream;

namespace viruro {

class PulseContext;

// One record stream of 32-bit float samples on one source. The sound server's callback only
// copies what arrives into a lock-free ring and wakes the capture thread of the engine's own
// once a whole buffer is there; that thread cuts the ring into buffers of exactly the tap's
// size and calls the tap, allocating nothing. What does not fit the ring (the capture thread
// fell behind by its whole length) is counted and reported with the next buffer. A tap that throws ends the capture, which then announces a
// configuration change and no longer runs.
class PulseCaptureEngine final : public AudioEngine {
public:
    // The catalog outlives the engine.
    PulseCaptureEngine(std::shared_ptr<PulseContext> pulse, AudioDeviceCatalog& catalog, QString uid,
        AudioDeviceCatalog::SourceFormat format);
    ~PulseCaptureEngine() override;

    AudioFormat inputFormat() override;
    std::optional<std::string> installTap(std::int64_t bufferFrames, CaptureTap tap) override;
    std::optional<AudioEngineError> start() override;
    bool isRunning() override;
    void stop() override;
    void setConfigurationChangeHandler(std::function<void()> handler) override;

    // Every frame that did not fit the ring since the tap was installed, whether or not a
    // buffer has reported it yet: a loss can be watched for as it happens, from any thread.
    std::int64_t framesLostSoFar() const { return framesLostSoFar_.load(std::memory_order_relaxed); }

private:
    struct Notice;

    static void streamStateChanged(pa_stream* stream, void* self) noexcept;
    static void streamReadable(pa_stream* stream, size_t bytes, void* self) noexcept;
    void announceChange() noexcept;
    void wake() noexcept;
    void releaseStream();
    void captureLoop();
    void failCapture(std::exception_ptr exception) noexcept;
    void stopCaptureThread();

    std::shared_ptr<PulseContext> pulse_;
    AudioDeviceCatalog& catalog_;
    const QString uid_;
    const AudioDeviceCatalog::SourceFormat format_;
    std::shared_ptr<Notice> notice_;

    // Touched by the server's callback and the capture thread only through the ring.
    std::int64_t bufferFrames_ = 0;
    CaptureTap tap_;
    std::unique_ptr<LockFreeRing<float>> ring_;
    std::vector<float> block_;
    std::size_t blockSamples_ = 0;
    std::atomic<std::uint32_t> wakeups_{0};
    // Lost and not yet reported with a buffer.
    std::atomic<std::int64_t> framesLost_{0};
    std::atomic<std::int64_t> framesLostSoFar_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> tapFailed_{false};
    std::thread captureThread_;

    pa_stream* stream_ = nullptr;
    bool started_ = false;
};

} // namespace viruro

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <pulse/mainloop-api.h>
#include <pulse/sample.h>

#include "audio/AudioOutput.h"
#include "common/LockFreeRing.h"

struct pa_context;
struct pa_operation;
struct pa_stream;

namespace viruro {

class PulseContext;

// Plays mono float audio through a playback stream of the sound server. A feeder thread of
// the output's own pulls the samples from the source (decoding a file, say) about a second
// ahead into a lock-free ring; the server's callback, which runs under the lock that the
// window reads the play position under, only copies from the ring.
//
// Nothing here waits for the server on the window's thread: the output connects as it is
// made, and a start opens its stream once the server answers (connecting again when it went
// away). When no server answers, or the stream is not ready, within the server's deadline,
// or the stream breaks off later, the failure handler hears why.
class PulseAudioOutput final : public AudioOutput {
public:
    explicit PulseAudioOutput(std::shared_ptr<PulseContext> pulse);
    ~PulseAudioOutput() override;

    std::optional<std::string> start(PlaybackSource source, double sampleRate) override;
    void stop() override;
    std::optional<std::int64_t> playedSamples() override;
    void setVolume(float volume) override;
    void setFailureHandler(std::function<void(const std::string& error)> handler) override;

private:
    struct Notice;

    void openStream(pa_context* context);
    void connectionChanged() noexcept;
    static void startDeadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) noexcept;
    void fail(const std::string& error) noexcept;
    static void streamStateChanged(pa_stream* stream, void* self) noexcept;
    static void streamWritable(pa_stream* stream, size_t bytes, void* self) noexcept;
    static void streamDrained(pa_stream* stream, int success, void* self) noexcept;
    void fill(pa_stream* stream, std::size_t bytes);
    void failStream(pa_stream* stream, const char* what) noexcept;
    void releaseStream();
    void feed() noexcept;
    bool pull();
    void stopFeeder();

    std::shared_ptr<PulseContext> pulse_;
    // The main thread's: whom to tell of a failure, and which start is the current one.
    std::shared_ptr<Notice> notice_;

    // The feeder's own while it runs; set up by start() before it runs.
    PlaybackSource source_;
    std::vector<float> chunk_;
    std::thread feeder_;

    // Between the feeder and the server's callback.
    std::unique_ptr<LockFreeRing<float>> ring_;
    std::atomic<bool> sourceEnded_{false}; // the ring holds the source's last samples
    std::atomic<std::uint32_t> room_{0};   // bumped by every read, so the feeder wakes
    std::atomic<bool> stopping_{false};
    std::atomic<std::int64_t> underrunSamples_{0};
    std::atomic<float> volume_{1.0f};

    // Guarded by the sound server's lock.
    pa_stream* stream_ = nullptr;
    pa_sample_spec spec_{};
    double sampleRate_ = 0;
    std::uint64_t startNumber_ = 0;          // the start a failure belongs to
    bool awaitingServer_ = false;            // started, the stream not ready yet
    pa_time_event* startDeadline_ = nullptr; // until the stream is ready
    std::int64_t written_ = 0;
    bool allWritten_ = false;
    bool failed_ = false;
    pa_operation* drain_ = nullptr; // until what was written has been heard
    bool drained_ = false;
};

} // namespace viruro

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/AudioOutput.h"

struct pa_operation;
struct pa_stream;

namespace viruro {

class PulseContext;

// Plays mono float audio through a playback stream of the sound server. The server's
// thread pulls the samples from the source as it needs them, about a tenth of a second
// ahead. Each start connects to the server again when it went away; when none answers,
// start() says so.
class PulseAudioOutput final : public AudioOutput {
public:
    explicit PulseAudioOutput(std::shared_ptr<PulseContext> pulse);
    ~PulseAudioOutput() override;

    std::optional<std::string> start(PlaybackSource source, double sampleRate) override;
    void stop() override;
    std::optional<std::int64_t> playedSamples() override;
    void setVolume(float volume) override;

private:
    static void streamStateChanged(pa_stream* stream, void* self);
    static void streamWritable(pa_stream* stream, size_t bytes, void* self);
    static void streamDrained(pa_stream* stream, int success, void* self);
    void releaseStream();

    std::shared_ptr<PulseContext> pulse_;
    // Guarded by the sound server's lock.
    pa_stream* stream_ = nullptr;
    PlaybackSource source_;
    double sampleRate_ = 0;
    std::int64_t written_ = 0;
    bool sourceEnded_ = false;
    pa_operation* drain_ = nullptr; // until what was written has been heard
    bool drained_ = false;
    std::atomic<float> volume_{1.0f};
};

} // namespace viruro

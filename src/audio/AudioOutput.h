#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace viruro {

// Gives the next mono samples to play: fills the front of `out` and returns how many it
// gave, fewer than asked only at the end. Called on a thread of the output's own, up to
// about a second ahead of what is heard (start() itself may take the first samples), never
// after stop() returns. An exception ends the audio there, as its end would.
using PlaybackSource = std::function<std::size_t(std::span<float> out)>;

// Where a replay's audio is played. All members run on the main thread.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Plays `source` at `sampleRate` from now on, replacing what played before. It never
    // waits for the sound server: the error text is for what can be told at once, and a
    // playback that cannot begin later, or breaks off, goes to the failure handler.
    virtual std::optional<std::string> start(PlaybackSource source, double sampleRate) = 0;
    // Stops playing; once it returns the source is never called again.
    virtual void stop() = 0;
    // The samples heard since the last start, while they are being heard: nothing before
    // the first one is heard, after stop() and once the source's end has been heard.
    virtual std::optional<std::int64_t> playedSamples() = 0;
    // The gain of what is played from now on, 0 to 1.
    virtual void setVolume(float volume) = 0;
    // `handler` runs on the main thread with the reason when the playback of the last start
    // could not begin or broke off; never for one that a later start() or stop() replaced.
    virtual void setFailureHandler(std::function<void(const std::string& error)> handler) = 0;
};

// An output that accepts everything and plays nothing, for runs without sound.
class NullAudioOutput final : public AudioOutput {
public:
    std::optional<std::string> start(PlaybackSource, double) override { return std::nullopt; }
    void stop() override {}
    std::optional<std::int64_t> playedSamples() override { return std::nullopt; }
    void setVolume(float) override {}
    void setFailureHandler(std::function<void(const std::string&)>) override {}
};

} // namespace viruro

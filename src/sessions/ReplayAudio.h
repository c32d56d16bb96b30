#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/AudioOutput.h"

namespace viruro {

class AacFileReader;

// A recording's audio file played through an output from any audio time. The file's first
// AacFileWriter::primingSamples samples lie before audio time 0: audio time t is file
// sample round(t × rate) + primingSamples. Main thread only.
class ReplayAudio {
public:
    // `reader` is the file, opened on any thread and from now on read by this alone.
    ReplayAudio(std::shared_ptr<AacFileReader> reader, std::unique_ptr<AudioOutput> output);
    ~ReplayAudio();

    double sampleRate() const { return sampleRate_; }
    // Seconds of recording in the file.
    double duration() const { return duration_; }

    // Plays from audio time `seconds`. Past the end it stays silent without an error. An
    // error text when the output cannot play; a failure found later, while the output
    // connects or plays, goes to the failure handler.
    std::optional<std::string> play(double seconds);
    // `handler` runs on the main thread with the reason when playing could not begin or
    // broke off.
    void setFailureHandler(std::function<void(const std::string& error)> handler);
    // The audio time being heard, while the output plays.
    std::optional<double> currentSeconds();
    void stop();
    void setVolume(float volume);

private:
    std::shared_ptr<AacFileReader> reader_;
    std::unique_ptr<AudioOutput> output_;
    double sampleRate_ = 0;
    double duration_ = 0;
    std::int64_t startFrame_ = 0;
    bool playing_ = false;
};

} // namespace viruro

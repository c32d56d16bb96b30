/*
 * Plays a recording's audio file from any audio time through an AudioOutput, converting between
 * audio seconds and file samples by skipping the file's priming samples. play() stops the output,
 * seeks the shared reader to the start sample and gives the output a callback that reads on from
 * there. currentSeconds() turns the output's played-sample count back into audio time. The failure
 * handler clears the playing flag before passing the reason on.
 */
#include "sessions/ReplayAudio.h"

#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "platform/AacFileReader.h"
#include "platform/AacFileWriter.h"

namespace viruro {

ReplayAudio::ReplayAudio(std::shared_ptr<AacFileReader> reader, std::unique_ptr<AudioOutput> output)
    : reader_(std::move(reader))
    , output_(std::move(output))
    , sampleRate_(reader_->sampleRate())
    , duration_(std::max(double(reader_->length() - AacFileWriter::primingSamples) / sampleRate_, 0.0))
{
}

ReplayAudio::~ReplayAudio()
{
    // Stops the output's thread reading the shared reader before this object goes.
    output_->stop();
}

std::optional<std::string> ReplayAudio::play(double seconds)
{
    output_->stop();
    playing_ = false;
    const auto offset = NumberText::roundedInteger(std::max(seconds, 0.0) * sampleRate_);
    // A time that gives no whole sample, or one at or past the last sample, leaves the output
    // stopped with no error.
    if (!offset || *offset >= reader_->length() - AacFileWriter::primingSamples)
        return std::nullopt;
    startFrame_ = *offset + AacFileWriter::primingSamples;
    reader_->seek(startFrame_);
    // The output reads the file on its own thread until stop() returns.
    auto error = output_->start([reader = reader_](std::span<float> out) { return reader->read(out); }, sampleRate_);
    playing_ = !error;
    return error;
}

std::optional<double> ReplayAudio::currentSeconds()
{
    if (!playing_)
        return std::nullopt;
    const auto played = output_->playedSamples();
    if (!played)
        return std::nullopt;
    // For example, startFrame_ = priming + 44100 with 22050 samples played at 44100 Hz gives 1.5
    // s.
    return double(startFrame_ - AacFileWriter::primingSamples + *played) / sampleRate_;
}

void ReplayAudio::stop()
{
    output_->stop();
    playing_ = false;
}

void ReplayAudio::setFailureHandler(std::function<void(const std::string& error)> handler)
{
    output_->setFailureHandler([this, handler = std::move(handler)](const std::string& error) {
        playing_ = false;
        if (handler)
            handler(error);
    });
}

void ReplayAudio::setVolume(float volume)
{
    output_->setVolume(volume);
}

} // namespace viruro

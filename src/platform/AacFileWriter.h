#pragma once

#include <memory>
#include <span>

#include <QString>

namespace viruro {

// Writes mono audio as an ADTS AAC stream with FFmpeg's native encoder at 64 kbit/s.
// ADTS has no header to patch and no trailer, and the output is flushed after every
// write, so a file cut off by a crash stays readable up to its last whole frame.
//
// The file starts with exactly `primingSamples` samples before the first sample written
// (silence written here plus the encoder's own delay), so that audio time t lies at
// decoded sample round(t × rate) + primingSamples. Not thread-safe: one owner writes.
class AacFileWriter {
public:
    static constexpr int primingSamples = 2112;
    static constexpr int bitRate = 64000;

    // Creates (or replaces) the file at `path` for audio at `sampleRate` Hz. Throws
    // AacFileError when the file cannot be created or the encoder refuses the rate.
    AacFileWriter(const QString& path, int sampleRate);
    // Finishes the file when finish() was not called, ignoring any error.
    ~AacFileWriter();

    AacFileWriter(const AacFileWriter&) = delete;
    AacFileWriter& operator=(const AacFileWriter&) = delete;

    int sampleRate() const;

    // Encodes the samples (at the file's rate) and flushes what the encoder gave to the
    // file. Throws AacFileError when encoding or writing fails; nothing should be written
    // after that.
    void write(std::span<const float> samples);

    // Encodes what is still held back, flushes the encoder and closes the file; later
    // calls do nothing. Throws AacFileError when the last writes or the close fail.
    void finish();

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
};

} // namespace viruro

#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <QString>

namespace viruro {

// Reads an ADTS AAC file into mono float samples with FFmpeg's decoder. Opening indexes
// every whole frame of the file, so a seek lands on the exact sample; a frame cut short at
// the end (a recording stopped by a crash) and anything after a damaged frame header are
// left out. Sample positions count decoded samples from the start of the file, encoder
// priming included. Not thread-safe: one user at a time.
class AacFileReader {
public:
    // Throws AacFileError when the file cannot be read or holds no ADTS frame.
    explicit AacFileReader(const QString& path);
    ~AacFileReader();

    AacFileReader(const AacFileReader&) = delete;
    AacFileReader& operator=(const AacFileReader&) = delete;

    int sampleRate() const;
    // Decoded samples in the file.
    std::int64_t length() const;

    std::int64_t position() const;
    // Moves to `sample`, clamped to 0 … length().
    void seek(std::int64_t sample);

    // Decodes from the position into `out` and moves on; returns the samples given, fewer
    // than asked only at the end. A frame that does not decode reads as silence, so
    // positions stay exact.
    std::size_t read(std::span<float> out);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
};

} // namespace viruro

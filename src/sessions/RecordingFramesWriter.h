#pragma once

#include <system_error>

#include <QString>

#include "measurement/RecordedFrame.h"

namespace viruro {

// Writes a measurements file frame by frame. The file only grows: the header is written
// when it is created and whole frames are appended, so it is readable at every moment.
// Not thread-safe; one owner (the session recorder's queue) uses it.
class RecordingFramesWriter {
public:
    // Creates the file, which must not exist yet, and writes the header. Throws
    // std::system_error when the file cannot be created or the header cannot be written;
    // a file that was created stays behind.
    explicit RecordingFramesWriter(const QString& path);
    ~RecordingFramesWriter();

    RecordingFramesWriter(RecordingFramesWriter&& other) noexcept;
    RecordingFramesWriter& operator=(RecordingFramesWriter&& other) noexcept;
    RecordingFramesWriter(const RecordingFramesWriter&) = delete;
    RecordingFramesWriter& operator=(const RecordingFramesWriter&) = delete;

    // Appends one frame; the error is empty on success. After a failure nothing more is
    // written and every later append returns that first error, so the file ends where the
    // failure struck (readers ignore a partial last frame).
    std::error_code append(const RecordedFrame& frame);

    // Closes the file; later appends fail. The error of the close is returned.
    std::error_code close();

    const std::error_code& failure() const { return failure_; }

private:
    int fd_ = -1;
    std::error_code failure_;
};

} // namespace viruro

/*
 * Appends frames to a new measurements file through a POSIX descriptor opened for appending. The
 * constructor creates the file exclusively and writes the header. append encodes a frame, writes
 * all of its bytes and keeps the first error, so later calls write nothing. Moves hand over the
 * descriptor and leave -1 behind, so only one object closes it.
 */
#include "sessions/RecordingFramesWriter.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "measurement/RecordingFormat.h"

namespace viruro {

namespace {

std::error_code lastError()
{
    // Reads errno as it is now, so it must follow the failing call at once.
    return {errno, std::generic_category()};
}

// write() may take fewer bytes than asked (a signal, a nearly full disk); go on until all
// are written or it fails.
std::error_code writeAll(int fd, const std::uint8_t* bytes, std::size_t length)
{
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            // A write cut short by a signal before any byte went out is retried.
            if (errno == EINTR)
                continue;
            return lastError();
        }
        // Zero bytes written while bytes remain would loop forever; it counts as a full disk.
        if (written == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return {};
}

} // namespace

RecordingFramesWriter::RecordingFramesWriter(const QString& path)
{
    QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the open fail when the file already exists; O_APPEND puts every write at the
    // end.
    fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::system_error(lastError(), "Couldn't create \"" + path.toStdString() + "\"");
    auto header = RecordingFormat::header();
    if (auto error = writeAll(fd_, header.data(), header.size())) {
        ::close(fd_);
        fd_ = -1;
        throw std::system_error(error, "Couldn't write the header of \"" + path.toStdString() + "\"");
    }
}

RecordingFramesWriter::~RecordingFramesWriter()
{
    close();
}

RecordingFramesWriter::RecordingFramesWriter(RecordingFramesWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , failure_(other.failure_)
{
}

RecordingFramesWriter& RecordingFramesWriter::operator=(RecordingFramesWriter&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        failure_ = other.failure_;
    }
    return *this;
}

std::error_code RecordingFramesWriter::append(const RecordedFrame& frame)
{
    if (failure_)
        return failure_;
    // A writer that has been closed or moved from stores this error, so later appends return it
    // too.
    if (fd_ < 0)
        return failure_ = std::make_error_code(std::errc::bad_file_descriptor);
    auto bytes = RecordingFormat::encode(frame);
    failure_ = writeAll(fd_, bytes.data(), bytes.size());
    return failure_;
}

std::error_code RecordingFramesWriter::close()
{
    if (fd_ < 0)
        return {};
    // fd_ becomes -1 before the close, so a second close returns no error even when this one
    // failed.
    int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? std::error_code{} : lastError();
}

} // namespace viruro

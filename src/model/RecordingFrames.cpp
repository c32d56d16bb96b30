/*
 * Reads a measurements file through a read-only memory map and serves its good frames by index.
 * The private Mapping owns the map and unmaps it when the last shared pointer goes, so copies
 * share it and the byte span stays valid. The constructor checks the header, counts whole frames,
 * then one pass over them builds a list of good stored indices only if some frame is rejected.
 * Every accessor goes through checkIndex and offset, and both binary searches rely on good frames'
 * times never decreasing.
 */
#include "model/RecordingFrames.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "measurement/RecordingFormat.h"
#include "model/ReplayLog.h"

namespace viruro {

class RecordingFrames::Mapping {
public:
    explicit Mapping(const QString& path)
    {
        // Gives the path in the file system's encoding for the POSIX calls.
        QByteArray name = QFile::encodeName(path);
        int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            fail(path, std::strerror(errno));
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            std::string reason = std::strerror(errno);
            ::close(fd);
            fail(path, reason);
        }
        // Directories, pipes and devices are reported as unreadable before any mapping.
        if (!S_ISREG(status.st_mode)) {
            ::close(fd);
            fail(path, "it is not a regular file");
        }
        size_ = static_cast<std::size_t>(status.st_size);
        // A file shorter than the header, an empty one included, counts as corrupt rather than
        // unreadable; mmap would also refuse a zero length.
        if (size_ < RecordingFormat::headerSize) {
            ::close(fd);
            throw RecordingFileError(RecordingFileError::Kind::corrupt, corruptMessage(path));
        }
        void* address = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
        std::string reason = std::strerror(errno);
        ::close(fd);
        if (address == MAP_FAILED)
            fail(path, reason);
        address_ = static_cast<const std::uint8_t*>(address);
    }

    ~Mapping() { ::munmap(const_cast<std::uint8_t*>(address_), size_); }

    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    std::span<const std::uint8_t> bytes() const { return {address_, size_}; }

    static std::string corruptMessage(const QString& path)
    {
        return "The file \"" + path.toStdString() + "\" isn't a measurements file of this format.";
    }

private:
    [[noreturn]] static void fail(const QString& path, const std::string& reason)
    {
        throw RecordingFileError(RecordingFileError::Kind::unreadable,
            "The file \"" + path.toStdString() + "\" couldn't be read: " + reason);
    }

    const std::uint8_t* address_ = nullptr;
    std::size_t size_ = 0;
};

RecordingFrames::RecordingFrames(const QString& path) : mapping_(std::make_shared<const Mapping>(path))
{
    data_ = mapping_->bytes();
    if (!RecordingFormat::isValidHeader(data_))
        throw RecordingFileError(RecordingFileError::Kind::corrupt, Mapping::corruptMessage(path));
    // Integer division drops a partial trailing frame: were the header 16 bytes and frames 100, a
    // 330-byte file would hold (330 - 16) / 100 = 3 frames, its last 14 bytes ignored.
    storedCount_ = (data_.size() - RecordingFormat::headerSize) / RecordingFormat::frameSize;
    count_ = storedCount_;
    leaveOutDamagedFrames(path);
}

void RecordingFrames::leaveOutDamagedFrames(const QString& path)
{
    auto storedOffset = [](std::size_t stored) { return RecordingFormat::headerSize + stored * RecordingFormat::frameSize; };
    std::vector<std::size_t> good;
    std::optional<std::size_t> firstDamaged;
    // The session start: audio time 0 at wall time 0.
    double lastAudioTime = 0;
    double lastWallTime = 0;
    bool anyGood = false;
    for (std::size_t stored = 0; stored < storedCount_; ++stored) {
        const std::size_t at = storedOffset(stored);
        bool keep = RecordingFormat::isPlausible(data_, at);
        if (keep) {
            const double audioTime = RecordingFormat::audioTime(data_, at);
            const double wallTime = RecordingFormat::wallTime(data_, at);
            // Audio lost in a stall is recorded as silence, so the audio time may jump as far
            // as the wall time does, but not much further.
            const double allowedStep = maxAudioStep + std::max(wallTime - lastWallTime, 0.0);
            // The first good frame's wall time is not compared with the start; each later one must
            // not go back.
            keep = audioTime >= lastAudioTime && audioTime - lastAudioTime <= allowedStep
                && (!anyGood || wallTime >= lastWallTime);
            // One wall time far ahead would otherwise push out every frame after it. It is
            // one when the next frame goes back from it but not from the last good one, and
            // the frame after that stays behind it too.
            auto wallTimeAfter = [&](std::size_t step) {
                // Past the end the lookup gives NaN, and every comparison with NaN is false, so
                // the last frame is never a spike.
                return stored + step < storedCount_ ? RecordingFormat::wallTime(data_, storedOffset(stored + step))
                                                    : std::numeric_limits<double>::quiet_NaN();
            };
            if (keep) {
                const double next = wallTimeAfter(1);
                const double afterNext = wallTimeAfter(2);
                // Example: good wall times 10, then 50, 11, 12: at 50 the next (11) is not behind
                // 10 but is behind 50, and 12 stays behind 50 too, so 50 is dropped. With no frame
                // after next, the next alone decides.
                const bool spike = (!anyGood || next >= lastWallTime) && next < wallTime
                    && (stored + 2 >= storedCount_ || afterNext < wallTime);
                keep = !spike;
            }
            if (keep) {
                lastAudioTime = audioTime;
                lastWallTime = wallTime;
                anyGood = true;
            }
        }
        // Indices are only collected after the first rejection; at that moment every earlier
        // stored index, all good, is copied in, so an undamaged file never allocates the list.
        if (keep) {
            if (firstDamaged)
                good.push_back(stored);
        } else if (!firstDamaged) {
            firstDamaged = stored;
            good.reserve(storedCount_);
            for (std::size_t earlier = 0; earlier < stored; ++earlier)
                good.push_back(earlier);
        }
    }
    if (!firstDamaged)
        return;
    count_ = good.size();
    goodFrames_ = std::make_shared<const std::vector<std::size_t>>(std::move(good));
    // One line per open, giving how many frames were dropped and the stored index of the first.
    qCWarning(replayLog).noquote() << "Left out" << storedCount_ - count_ << "damaged of" << storedCount_
                                   << "frames in" << path << "- the first is frame" << *firstDamaged;
}

std::size_t RecordingFrames::offset(std::size_t index) const
{
    // Maps a good-frame index to its stored index; without the list the two are equal.
    const std::size_t stored = goodFrames_ ? (*goodFrames_)[index] : index;
    return RecordingFormat::headerSize + stored * RecordingFormat::frameSize;
}

void RecordingFrames::checkIndex(std::size_t index) const
{
    if (index >= count_)
        throw std::out_of_range("frame index " + std::to_string(index) + " of " + std::to_string(count_));
}

RecordedFrame RecordingFrames::frame(std::size_t index, bool includeSpectrum) const
{
    checkIndex(index);
    return RecordingFormat::decode(data_, offset(index), includeSpectrum);
}

double RecordingFrames::audioTime(std::size_t index) const
{
    checkIndex(index);
    return RecordingFormat::audioTime(data_, offset(index));
}

double RecordingFrames::wallTime(std::size_t index) const
{
    checkIndex(index);
    return RecordingFormat::wallTime(data_, offset(index));
}

double RecordingFrames::duration() const
{
    return count_ == 0 ? 0 : audioTime(count_ - 1);
}

std::optional<std::size_t> RecordingFrames::lastIndex(double atOrBefore) const
{
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        std::size_t mid = low + (high - low) / 2;
        if (audioTime(mid) <= atOrBefore)
            low = mid + 1;
        else
            high = mid;
    }
    // low is the number of frames at or before the time, so zero means even the first is later.
    // Example: audio times 0, 0.1, 0.2 and a target of 0.15 end with low 2, giving index 1.
    if (low == 0)
        return std::nullopt;
    return low - 1;
}

std::optional<std::size_t> RecordingFrames::firstIndex(double atOrAfterWallTime) const
{
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        std::size_t mid = low + (high - low) / 2;
        if (wallTime(mid) < atOrAfterWallTime)
            low = mid + 1;
        else
            high = mid;
    }
    // low equal to count_ means every wall time lies below the target.
    if (low >= count_)
        return std::nullopt;
    return low;
}

} // namespace viruro

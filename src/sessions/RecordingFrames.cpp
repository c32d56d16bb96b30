/*
 * Serves the frames of a measurements file from a read-only memory map. Mapping owns the map and
 * the copies share it. The constructor checks the header and counts the whole frames. It turns the
 * file's modification time and the session's end into wall-time limits counted from the session's
 * start. leaveOutDamagedFrames then picks the stored frames to keep. When some are left out,
 * goodFrames_ maps each index to its stored frame, and offset sends every access through it. The
 * binary searches rely on the kept frames' times never decreasing.
 */
#include "sessions/RecordingFrames.h"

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
#include "sessions/ReplayLog.h"

namespace viruro {

class RecordingFrames::Mapping {
public:
    explicit Mapping(const QString& path)
    {
        QByteArray name = QFile::encodeName(path);
        // O_CLOEXEC keeps the descriptor out of child processes.
        int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            fail(path, std::strerror(errno));
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            // The reason is taken before close, which may change errno.
            std::string reason = std::strerror(errno);
            ::close(fd);
            fail(path, reason);
        }
        // Folders, devices and pipes give no length that could be mapped.
        if (!S_ISREG(status.st_mode)) {
            ::close(fd);
            fail(path, "it is not a regular file");
        }
        size_ = static_cast<std::size_t>(status.st_size);
        // Taken from the same fstat as the size, so the time matches the mapped length.
        modified_ = DateText::fromUnixSeconds(double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) * 1e-9);
        // A file shorter than the header is corrupt rather than unreadable; it also keeps mmap
        // from being asked for zero bytes.
        if (size_ < RecordingFormat::headerSize) {
            ::close(fd);
            throw RecordingFileError(RecordingFileError::Kind::corrupt, corruptMessage(path));
        }
        // The map stays valid after the descriptor is closed, so the descriptor is not kept.
        void* address = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
        // Captured before close, so a failed mmap still reports its own reason.
        std::string reason = std::strerror(errno);
        ::close(fd);
        if (address == MAP_FAILED)
            fail(path, reason);
        address_ = static_cast<const std::uint8_t*>(address);
    }

    // Unmaps with the length that was mapped; a Mapping exists only once mmap has succeeded.
    ~Mapping() { ::munmap(const_cast<std::uint8_t*>(address_), size_); }

    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    std::span<const std::uint8_t> bytes() const { return {address_, size_}; }
    // The file's last modification, read with the length that was mapped.
    Date modified() const { return modified_; }

    static std::string corruptMessage(const QString& path)
    {
        return "The file \"" + path.toStdString() + "\" isn't a measurements file of this format.";
    }

private:
    // Because fail never returns, the constructor's failing paths need no return or further check.
    [[noreturn]] static void fail(const QString& path, const std::string& reason)
    {
        throw RecordingFileError(RecordingFileError::Kind::unreadable,
            "The file \"" + path.toStdString() + "\" couldn't be read: " + reason);
    }

    const std::uint8_t* address_ = nullptr;
    std::size_t size_ = 0;
    Date modified_;
};

RecordingFrames::RecordingFrames(const QString& path, std::optional<Date> sessionStart, std::optional<Date> sessionEnd)
    : mapping_(std::make_shared<const Mapping>(path))
{
    data_ = mapping_->bytes();
    if (!RecordingFormat::isValidHeader(data_))
        throw RecordingFileError(RecordingFileError::Kind::corrupt, Mapping::corruptMessage(path));
    // Integer division drops a partial last frame: a header plus two frames and three bytes count
    // as two frames.
    storedCount_ = (data_.size() - RecordingFormat::headerSize) / RecordingFormat::frameSize;
    count_ = storedCount_;
    std::optional<double> wallLimit;
    // A modification before the session's start says nothing of its frames.
    if (sessionStart && mapping_->modified() > *sessionStart)
        wallLimit = (mapping_->modified() - *sessionStart).count() + clockLeeway;
    // An end before the start is the document's own damage and says nothing of the frames.
    std::optional<double> wallEnd;
    if (sessionStart && sessionEnd && !(*sessionEnd < *sessionStart))
        wallEnd = (*sessionEnd - *sessionStart).count() + clockLeeway;
    leaveOutDamagedFrames(path, wallEnd, wallLimit);
}

namespace {

// The longest run of `frames`, in their order, whose `time` never decreases. Of runs of one
// length it keeps the one that ends lowest, so a run that jumped ahead gives way to the
// frames after it.
template <class Time> std::vector<std::size_t> longestNonDecreasing(std::vector<std::size_t> frames, Time time)
{
    // An undamaged file is already in order and skips the search; equal neighbours count as in
    // order.
    if (std::is_sorted(frames.begin(), frames.end(), [&](std::size_t a, std::size_t b) { return time(a) < time(b); }))
        return frames;
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    // ends[k]: the position in `frames` of the lowest last frame of a run of k + 1 frames.
    std::vector<std::size_t> ends;
    std::vector<std::size_t> before(frames.size(), none);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const double t = time(frames[i]);
        // upper_bound finds the first run whose end is later than t, so an equal time extends a
        // run. Frame i either replaces that end as a lower one or lengthens the longest run. For
        // the times 1, 2, 9, 3, 4, the 3 replaces the 9 and the 4 extends the run, so the trace
        // back keeps 1, 2, 3, 4 and leaves out 9.
        const auto at = std::upper_bound(
            ends.begin(), ends.end(), t, [&](double value, std::size_t end) { return value < time(frames[end]); });
        // Links frame i to the end of the run one shorter, for the trace back.
        if (at != ends.begin())
            before[i] = *(at - 1);
        if (at == ends.end())
            ends.push_back(i);
        else
            *at = i;
    }
    std::vector<std::size_t> kept(ends.size());
    // ends is empty only when frames is, and then the loop never reads before.
    std::size_t i = ends.empty() ? none : ends.back();
    for (std::size_t k = kept.size(); k-- > 0; i = before[i])
        kept[k] = frames[i];
    return kept;
}

} // namespace

void RecordingFrames::leaveOutDamagedFrames(const QString& path, std::optional<double> wallEnd, std::optional<double> wallLimit)
{
    // Byte offset of a stored frame: the header, then whole frames.
    auto at = [](std::size_t stored) { return RecordingFormat::headerSize + stored * RecordingFormat::frameSize; };
    auto wallTime = [&](std::size_t stored) { return RecordingFormat::wallTime(data_, at(stored)); };
    auto audioTime = [&](std::size_t stored) { return RecordingFormat::audioTime(data_, at(stored)); };

    std::vector<std::size_t> candidates;
    candidates.reserve(storedCount_);
    for (std::size_t stored = 0; stored < storedCount_; ++stored) {
        if (!RecordingFormat::isPlausible(data_, at(stored)))
            continue;
        const double wall = wallTime(stored);
        const double audio = audioTime(stored);
        // A NaN time fails every comparison and is left out. Wall time 100 s allows audio time up
        // to 5 + 100 × 1.01 = 106 s.
        if (wall >= 0 && audio >= 0 && audio <= maxAudioLead + wall * (1 + maxAudioDrift) && !(wallEnd && wall > *wallEnd))
            candidates.push_back(stored);
    }
    auto chain = [&](std::vector<std::size_t> frames) {
        // The wall-time run is cut again by audio time, so the kept frames never go back in either
        // clock.
        return longestNonDecreasing(longestNonDecreasing(std::move(frames), wallTime), audioTime);
    };
    std::vector<std::size_t> good = chain(candidates);
    if (wallLimit) {
        // A frame that jumped past the limit shows the file's time to hold: nothing after
        // it can have been written, and the frames the jump pushed aside come back.
        const auto past = std::find_if(good.begin(), good.end(), [&](std::size_t f) { return wallTime(f) > *wallLimit; });
        // A step of more than the leeway into the frames past the limit is a jump. With a limit of
        // 160 and frames at 150, 151 and 900, the step of 749 s drops every candidate past 160 and
        // the chain is rebuilt. A small step means the frames ran past the limit steadily, and
        // they are all kept.
        if (past != good.end() && wallTime(*past) - (past == good.begin() ? 0.0 : wallTime(*(past - 1))) > clockLeeway) {
            std::erase_if(candidates, [&](std::size_t f) { return wallTime(f) > *wallLimit; });
            good = chain(std::move(candidates));
        }
    }

    // goodFrames_ stays null, and offset uses each index as the stored frame.
    if (good.size() == storedCount_)
        return;
    std::size_t firstDamaged = 0;
    // The first stored frame left out is the first place where a kept frame's stored index differs
    // from its position.
    while (firstDamaged < good.size() && good[firstDamaged] == firstDamaged)
        ++firstDamaged;
    count_ = good.size();
    // Shared, so copies of this value share the list as they share the map.
    goodFrames_ = std::make_shared<const std::vector<std::size_t>>(std::move(good));
    qCWarning(replayLog).noquote() << "Left out" << storedCount_ - count_ << "damaged of" << storedCount_
                                   << "frames in" << path << "- the first is frame" << firstDamaged;
}

std::size_t RecordingFrames::offset(std::size_t index) const
{
    // Without goodFrames_, every stored frame is good and the index is the stored one.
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
    // Without frames, returning 0 keeps count_ - 1 from wrapping around.
    return count_ == 0 ? 0 : audioTime(count_ - 1);
}

std::optional<std::size_t> RecordingFrames::lastIndex(double atOrBefore) const
{
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        // low + (high - low) / 2 cannot overflow. For audio times 0, 0.1 and 0.2 and atOrBefore
        // 0.15, low ends at 2 and frame 1 is returned.
        std::size_t mid = low + (high - low) / 2;
        if (audioTime(mid) <= atOrBefore)
            low = mid + 1;
        else
            high = mid;
    }
    // Every frame is later than atOrBefore.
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
        // A lower-bound search: a NaN wall time fails the comparison, so it counts as not less.
        if (wallTime(mid) < atOrAfterWallTime)
            low = mid + 1;
        else
            high = mid;
    }
    // Every frame is earlier than the asked wall time.
    if (low >= count_)
        return std::nullopt;
    return low;
}

} // namespace viruro

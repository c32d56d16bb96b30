#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

#include "measurement/RecordedFrame.h"

namespace viruro {

// A measurements file that cannot be read, or whose header is not this format's.
class RecordingFileError : public std::runtime_error {
public:
    enum class Kind { unreadable, corrupt };
    RecordingFileError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A measurements file read in place through a read-only memory map of the length it had
// when opened; frames appended later are not seen. The value is immutable and copies
// share the map, so any thread may read it at once.
//
// Opening checks every frame, so a damaged file never replays as data: a frame is left out
// when its numbers could not have been measured (RecordingFormat::isPlausible), when its
// audio time goes back from the last good frame's (from 0 for the first) or runs ahead of
// it by more than maxAudioStep beyond what the wall time ran, or when its wall time goes
// back from the last good frame's or stands after the next frame's that does not. The
// frames left out are logged in one line; indices, the count, the searches and the
// duration are those of the good frames.
class RecordingFrames {
public:
    // Consecutive frames lie a tenth of a second apart in the audio; audio lost in a stall
    // moves the audio time on as far as the wall time. A frame further ahead than this
    // beyond that has a damaged time.
    static constexpr double maxAudioStep = 5.0;

    // Throws RecordingFileError: unreadable when the file cannot be opened or mapped,
    // corrupt when its header is not this format's. A partial last frame is ignored.
    explicit RecordingFrames(const QString& path);

    std::size_t count() const { return count_; }
    // Whole frames in the file, the damaged ones included.
    std::size_t storedCount() const { return storedCount_; }

    // Indices lie in 0 ..< count(); any other throws std::out_of_range.
    RecordedFrame frame(std::size_t index, bool includeSpectrum) const;
    double audioTime(std::size_t index) const;
    double wallTime(std::size_t index) const;

    // Audio time of the last frame, 0 without frames.
    double duration() const;

    // The last frame whose audio time is at most `atOrBefore` seconds (audio times never decrease).
    std::optional<std::size_t> lastIndex(double atOrBefore) const;
    // The first frame whose wall time is at least `atOrAfterWallTime` seconds; a NaN wall
    // time counts as not less.
    std::optional<std::size_t> firstIndex(double atOrAfterWallTime) const;

private:
    class Mapping;

    std::size_t offset(std::size_t index) const;
    void checkIndex(std::size_t index) const;
    void leaveOutDamagedFrames(const QString& path);

    std::shared_ptr<const Mapping> mapping_;
    std::span<const std::uint8_t> data_;
    std::size_t count_ = 0;
    std::size_t storedCount_ = 0;
    // The stored index of each good frame; null when every frame is good.
    std::shared_ptr<const std::vector<std::size_t>> goodFrames_;
};

} // namespace viruro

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

#include "common/Date.h"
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
// Opening checks every frame, so a damaged file never replays as data. A frame is left out
// when its own numbers could not have been measured: values RecordingFormat::isPlausible
// refuses, a time before the session's start, or audio time further ahead of the wall time
// than capture can run (maxAudioLead), or, given the session's end, a wall time after that
// end (with a minute's leeway for clock adjustments): the session ended after its last
// interval, by the clock that timed them. The times of the others must not go back: the
// longest run of frames whose wall times, then audio times, never decrease is kept, so a
// run of frames that disagrees with the frames on both sides is left out whichever way it
// jumped, and never costs the frames after it. Given the session's start, a run at the end
// that jumped past the file's last modification (the same leeway) is left out too; frames
// that ran past it in steady steps are kept, since then the file's time is what is wrong (a
// copy that kept a shifted time).
//
// The frames left out are logged in one line; indices, the count, the searches and the
// duration are those of the good frames.
class RecordingFrames {
public:
    // Capture hands over audio a little after it was heard and an audio device's clock may
    // run slightly fast: audio time may lead the wall time by this much plus the drift
    // share of the wall time, but no further.
    static constexpr double maxAudioLead = 5.0;
    static constexpr double maxAudioDrift = 0.01;
    // How far the wall clock may have been set back while the file was written.
    static constexpr double clockLeeway = 60.0;

    // Throws RecordingFileError: unreadable when the file cannot be opened or mapped,
    // corrupt when its header is not this format's. A partial last frame is ignored.
    // `sessionStart`, the origin of the frames' wall times, lets the check hold the frames
    // to the file's last modification and, with `sessionEnd`, to the session's end.
    explicit RecordingFrames(const QString& path, std::optional<Date> sessionStart = std::nullopt,
        std::optional<Date> sessionEnd = std::nullopt);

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
    void leaveOutDamagedFrames(const QString& path, std::optional<double> wallEnd, std::optional<double> wallLimit);

    std::shared_ptr<const Mapping> mapping_;
    std::span<const std::uint8_t> data_;
    std::size_t count_ = 0;
    std::size_t storedCount_ = 0;
    // The stored index of each good frame; null when every frame is good.
    std::shared_ptr<const std::vector<std::size_t>> goodFrames_;
};

} // namespace viruro

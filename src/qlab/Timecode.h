#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qlab/TimecodeRate.h"

namespace viruro {

struct TimecodeComponents {
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t frames = 0;

    bool operator==(const TimecodeComponents&) const = default;
};

// A frame within one day at a timecode rate. At the drop-frame rates two labels are
// skipped at the start of every minute that is not a multiple of ten, so the day has
// fewer frames than labels.
class Timecode {
public:
    // Any count; it is wrapped into the day (a negative count runs back from midnight).
    Timecode(std::int64_t frame, TimecodeRate rate);

    // From a label; drop-frame labels are turned into the frame they name. Out-of-range
    // components simply carry (61 seconds is one minute and one second) and wrap.
    static Timecode fromComponents(std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
        std::int64_t frames, TimecodeRate rate);

    // QLab's start-time text: "hh:mm:ss:ff", "hh:mm:ss;ff", "hh:mm:ss", or a plain number of
    // seconds. Nothing when it is none of these, or when a component is negative or too large.
    static std::optional<Timecode> fromQLabString(std::string_view text, TimecodeRate rate);

    // Frames in one day at `rate`.
    static std::int64_t frameCountPerDay(TimecodeRate rate);

    std::int64_t frame() const { return frame_; }
    TimecodeRate rate() const { return rate_; }

    // The label of this frame.
    TimecodeComponents components() const;
    // "01:00:00:00", with ";" before the frames at drop-frame rates.
    std::string formatted() const;

    // Later by `seconds` of wall time (frames really passing at the rate's actual speed);
    // negative or non-finite seconds count as none.
    Timecode advanced(double seconds) const;

    bool operator==(const Timecode&) const = default;

private:
    std::int64_t frame_ = 0;
    TimecodeRate rate_ = TimecodeRate::fps25;
};

} // namespace viruro

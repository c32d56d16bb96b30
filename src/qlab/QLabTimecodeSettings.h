#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "qlab/Timecode.h"

namespace viruro {

// A Timecode cue's start at its resolved rate and QLab's output type for it.
struct QLabTimecodeSettings {
    Timecode start;
    std::optional<std::int64_t> outputType;

    // "MTC" for output type 0, "LTC" for 1, nothing for any other or no type.
    std::optional<std::string_view> outputTitle() const;

    bool operator==(const QLabTimecodeSettings&) const = default;
};

} // namespace viruro

/*
 * Gives the sentence shown to the user for each failure kind.
 */
#include "measurement/CalibrationResult.h"

namespace viruro {

std::optional<std::string_view> CalibrationResult::failureMessage() const
{
    switch (kind) {
    case Kind::success:
        return std::nullopt;
    case Kind::noSignal:
        return "Viruro Live couldn't hear the calibrator. Check that it's switched on and the microphone is fully inserted.";
    case Kind::unstable:
        return "The level wasn't steady. Make sure the room is quiet and the calibrator isn't moving.";
    case Kind::overload:
        return "The input is clipping. Turn down the gain on your audio interface and try again.";
    }
    // Reached only for a value outside the four kinds.
    return std::nullopt;
}

} // namespace viruro

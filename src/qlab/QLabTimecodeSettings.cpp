/*
 * Names a Timecode cue's output type: the two known numbers get a short title, any other none.
 */
#include "qlab/QLabTimecodeSettings.h"

namespace viruro {

std::optional<std::string_view> QLabTimecodeSettings::outputTitle() const
{
    if (outputType == 0)
        return "MTC";
    if (outputType == 1)
        return "LTC";
    return std::nullopt;
}

} // namespace viruro

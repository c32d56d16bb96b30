/*
 * Maps each display resolution to its stored number, its titles, its band table and how many fine
 * bands one of its bands merges.
 */
#include "measurement/spectrum/SpectrumResolution.h"

namespace viruro {

std::optional<SpectrumResolution> spectrumResolutionFromRawValue(long long raw)
{
    // This is a linear search over the four cases, so any other stored number, such as 5, yields
    // nothing instead of an out-of-range enum.
    for (auto resolution : allSpectrumResolutions)
        if (rawValue(resolution) == raw)
            return resolution;
    return std::nullopt;
}

std::string shortTitle(SpectrumResolution resolution)
{
    // For example, twelfth gives "1/12".
    return "1/" + std::to_string(rawValue(resolution));
}

std::string title(SpectrumResolution resolution)
{
    return shortTitle(resolution) + " Octave";
}

const std::vector<SpectrumBand>& bands(SpectrumResolution resolution)
{
    switch (resolution) {
    case SpectrumResolution::third:
        return SpectrumBand::thirdOctave();
    case SpectrumResolution::sixth:
        return SpectrumBand::sixthOctave();
    case SpectrumResolution::twelfth:
        return SpectrumBand::twelfthOctave();
    case SpectrumResolution::twentyFourth:
        return SpectrumBand::fine();
    }
    // This is reached only by a value outside the enumerators, which a cast can produce, and it
    // falls back to thirds.
    return SpectrumBand::thirdOctave();
}

std::optional<int> fineBandsPerBand(SpectrumResolution resolution)
{
    switch (resolution) {
    case SpectrumResolution::third:
        return std::nullopt;
    case SpectrumResolution::sixth:
        return 4;
    case SpectrumResolution::twelfth:
        return 2;
    case SpectrumResolution::twentyFourth:
        // A twenty-fourth band is one fine band, so its levels go through unmerged.
        return 1;
    }
    return std::nullopt;
}

} // namespace viruro

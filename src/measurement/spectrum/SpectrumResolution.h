#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "measurement/spectrum/SpectrumBand.h"

namespace viruro {

// The spectrum display resolution in bands per octave.
enum class SpectrumResolution { third = 3, sixth = 6, twelfth = 12, twentyFourth = 24 };

inline constexpr std::array<SpectrumResolution, 4> allSpectrumResolutions{
    SpectrumResolution::third, SpectrumResolution::sixth, SpectrumResolution::twelfth,
    SpectrumResolution::twentyFourth};

inline int rawValue(SpectrumResolution resolution)
{
    return static_cast<int>(resolution);
}
std::optional<SpectrumResolution> spectrumResolutionFromRawValue(long long raw);
// "1/3 Octave".
std::string title(SpectrumResolution resolution);
// "1/3".
std::string shortTitle(SpectrumResolution resolution);
const std::vector<SpectrumBand>& bands(SpectrumResolution resolution);
// How many fine bands make one band; absent for thirds, which are measured directly.
std::optional<int> fineBandsPerBand(SpectrumResolution resolution);

} // namespace viruro

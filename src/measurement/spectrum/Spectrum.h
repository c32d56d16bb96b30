#pragma once

#include <array>
#include <optional>
#include <string>

#include "measurement/spectrum/SpectralPeak.h"

namespace viruro {

// One analysed spectrum: 31 third-octave and 240 twenty-fourth-octave band levels in dB,
// with the dominant frequency and its peak. A level of exactly −200 dB marks a band above
// the Nyquist frequency; a silent band reads the calibration offset minus 200 dB.
struct Spectrum {
    static constexpr std::size_t kBandCount = 31;
    static constexpr std::size_t kFineBandCount = 240;

    std::array<double, kBandCount> bandLevels{};
    std::optional<double> dominantFrequency;
    std::optional<SpectralPeak> peak;
    std::array<double, kFineBandCount> fineBandLevels{};

    bool operator==(const Spectrum&) const = default;

    // The ten octave centres used for axis marks, 31.5 Hz to 16 kHz.
    static const std::array<double, 10> octaveCenters;

    // The exact base-ten centre of third-octave band j: 1000 · 10^((j − 17)/10).
    static double exactCenter(int band);

    // A frequency for labels, cursors and warnings: "31.5 Hz", "250 Hz", "2.50 kHz", "12.5 kHz",
    // with the decimal separator of the current locale.
    static std::string format(double frequency);

    // A short axis label: "63", "31", "1k", "2.5k", "16k".
    static std::string shortLabel(double frequency);
};

} // namespace viruro

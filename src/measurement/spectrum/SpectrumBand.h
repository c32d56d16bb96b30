#pragma once

#include <span>
#include <vector>

namespace viruro {

// One band of the fixed band tables, in Hz.
struct SpectrumBand {
    double lower = 0;
    double center = 0;
    double upper = 0;

    bool operator==(const SpectrumBand&) const = default;

    // lower ≤ f < upper, so adjacent bands never both contain a frequency.
    bool contains(double frequency) const { return lower <= frequency && frequency < upper; }

    // 240 twenty-fourth-octave bands on the base-two series, 19.7 Hz to 20.2 kHz.
    static const std::vector<SpectrumBand>& fine();
    // 31 third-octave bands on the base-ten series; band 17 is centred on 1 kHz.
    static const std::vector<SpectrumBand>& thirdOctave();
    // 60 bands of four fine bands each.
    static const std::vector<SpectrumBand>& sixthOctave();
    // 120 bands of two fine bands each.
    static const std::vector<SpectrumBand>& twelfthOctave();

    // 1000 · 2^(m/24).
    static double fineEdge(int m);

    // Combines each whole group of n levels as powers; a trailing partial group is dropped,
    // and n < 2 returns the levels unchanged.
    static std::vector<double> group(std::span<const double> levels, int n);
    // The same into `result`, reusing its storage.
    static void group(std::span<const double> levels, int n, std::vector<double>& result);
};

} // namespace viruro

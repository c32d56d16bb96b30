#pragma once

#include <vector>

namespace viruro {

// What a spectrum display draws for one resolution: one level and one held peak per band
// of the resolution's table, lowest band first, in dB SPL.
struct BandDisplay {
    std::vector<double> levels;
    std::vector<double> peaks;

    bool operator==(const BandDisplay&) const = default;
};

} // namespace viruro

#pragma once

#include <span>
#include <vector>

#include "common/Date.h"

namespace viruro {

// The held band peaks of one spectrum resolution. A peak stays for 1.5 s after it was last
// reached and then falls 10 dB per second of spectrum time until it meets the current level.
class PeakHold {
public:
    static constexpr double holdTime = 1.5;    // seconds
    static constexpr double fallRate = 10.0;   // dB per second of spectrum time

    const std::vector<double>& peaks() const { return peaks_; }

    // Advances the holds by one spectrum; `elapsed` is the time since the previous spectrum.
    // A change in the number of bands starts the holds again from `levels`.
    void update(std::span<const double> levels, Date date, double elapsed);

    void clear();

    bool operator==(const PeakHold&) const = default;

private:
    std::vector<double> peaks_;
    std::vector<Date> times_; // when each peak was last set
};

} // namespace viruro

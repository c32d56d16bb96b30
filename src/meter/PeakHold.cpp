#include "meter/PeakHold.h"

#include <algorithm>

namespace viruro {

void PeakHold::update(std::span<const double> levels, Date date, double elapsed)
{
    if (peaks_.size() != levels.size()) {
        peaks_.assign(levels.begin(), levels.end());
        times_.assign(levels.size(), date);
        return;
    }
    // The fall follows the time since the previous spectrum, not since the hold expired,
    // so a late spectrum does not make every expired peak drop at once.
    double fall = fallRate * elapsed;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (peaks_[i] <= levels[i]) {
            peaks_[i] = levels[i];
            times_[i] = date;
        } else if ((date - times_[i]).count() > holdTime) {
            peaks_[i] = std::max(peaks_[i] - fall, levels[i]);
        }
    }
}

void PeakHold::clear()
{
    peaks_.clear();
    times_.clear();
}

} // namespace viruro

#pragma once

#include <string>
#include <vector>

namespace viruro {

// The pulses of one red flash of the monitor: each fades in to 0.6, holds, fades out and
// rests; three quick ones, or one slow one for users who ask for less motion. A plain value:
// the flash layer asks it for the opacity at a moment of its animation.
struct DropoutFlashTimeline {
    static constexpr double peakOpacity = 0.6;

    int pulses = 3;
    // Seconds from the start of a pulse.
    double fadeIn = 0.1;
    double fadeOutStart = 0.2;
    double fadeOut = 0.3;
    double pulseLength = 0.6;

    static DropoutFlashTimeline forMotion(bool reducesMotion);

    bool operator==(const DropoutFlashTimeline&) const = default;

    // Seconds from the trigger to the end of the last pulse.
    double duration() const { return pulses * pulseLength; }
    // The red layer's opacity `seconds` after the trigger. The first fade-in starts from
    // `startOpacity`, where a flash still running when the trigger came had got to.
    double opacityAt(double seconds, double startOpacity = 0) const;

    // Whether the offline devices going from `before` to `after` is a new dropout: a name
    // that was not offline before. Shorter, reordered or equal lists are not.
    static bool isNewDropout(const std::vector<std::string>& before, const std::vector<std::string>& after);
};

} // namespace viruro

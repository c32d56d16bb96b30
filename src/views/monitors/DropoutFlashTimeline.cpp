/*
 * Turns the time since a trigger into the red layer's opacity, pulse by pulse, and decides whether
 * a change in the offline names is a new dropout.
 */
#include "views/monitors/DropoutFlashTimeline.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>

namespace viruro {

DropoutFlashTimeline DropoutFlashTimeline::forMotion(bool reducesMotion)
{
    if (reducesMotion)
        return DropoutFlashTimeline{1, 0.4, 0.9, 0.6, 1.5};
    return DropoutFlashTimeline{};
}

double DropoutFlashTimeline::opacityAt(double seconds, double startOpacity) const
{
    // Before the start, the result is the clamped start opacity. Non-finite time, time at or past
    // the end, or a pulse length of zero or less gives 0.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= duration() || pulseLength <= 0)
        return seconds < 0 ? std::clamp(startOpacity, 0.0, 1.0) : 0.0;
    // The min keeps rounding at the very end of the last pulse inside that pulse.
    const int pulse = std::min(static_cast<int>(seconds / pulseLength), pulses - 1);
    const double at = seconds - pulse * pulseLength;
    // Only the first pulse rises from the carried opacity; later pulses rise from 0.
    const double from = pulse == 0 ? std::clamp(startOpacity, 0.0, 1.0) : 0.0;
    if (at < fadeIn) {
        static const QEasingCurve easeOut(QEasingCurve::OutQuad);
        // Example: 0.05 s into a 0.1 s fade-in, from 0, gives progress 0.5, which the out-quad
        // curve turns into 0.75, so the opacity is 0.45.
        return from + (peakOpacity - from) * easeOut.valueForProgress(at / fadeIn);
    }
    if (at < fadeOutStart)
        return peakOpacity;
    if (at < fadeOutStart + fadeOut) {
        static const QEasingCurve easeIn(QEasingCurve::InQuad);
        return peakOpacity * (1 - easeIn.valueForProgress((at - fadeOutStart) / fadeOut));
    }
    return 0;
}

bool DropoutFlashTimeline::isNewDropout(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    // True as soon as any name in after is missing from before. The cost grows with the product of
    // the two list lengths.
    return std::any_of(after.begin(), after.end(),
        [&before](const std::string& name) { return std::find(before.begin(), before.end(), name) == before.end(); });
}

} // namespace viruro

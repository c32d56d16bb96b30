/*
 * Gives each of the eight rates its raw-value check, display title, label rate, real speed and
 * drop-frame flag. A pulled-down rate shares its label rate with its whole-number partner, so
 * 29.97 labels as 30, and differs only in actualFPS. The drop-frame flag is set just for the two
 * drop rates.
 */
#include "qlab/TimecodeRate.h"

namespace viruro {

std::optional<TimecodeRate> timecodeRateFromRawValue(long long raw)
{
    // The accepted range matches the eight enumerators 0…7, so the cast always names a declared
    // rate.
    if (raw < 0 || raw > 7)
        return std::nullopt;
    return static_cast<TimecodeRate>(raw);
}

std::string_view title(TimecodeRate rate)
{
    switch (rate) {
    case TimecodeRate::fps24:
        return "24 fps";
    case TimecodeRate::fps25:
        return "25 fps";
    case TimecodeRate::fps30:
        return "30 fps";
    case TimecodeRate::fps30Drop:
        return "30 fps drop";
    case TimecodeRate::fps23976:
        return "23.976 fps";
    case TimecodeRate::fps24975:
        return "24.975 fps";
    case TimecodeRate::fps2997:
        return "29.97 fps";
    case TimecodeRate::fps2997Drop:
        return "29.97 fps drop";
    }
    // Reached only when rate holds a value outside the eight enumerators, which falls back to the
    // 25 fps title.
    return "25 fps";
}

int nominalFPS(TimecodeRate rate)
{
    switch (rate) {
    case TimecodeRate::fps24:
    case TimecodeRate::fps23976:
        return 24;
    case TimecodeRate::fps25:
    case TimecodeRate::fps24975:
        return 25;
    case TimecodeRate::fps30:
    case TimecodeRate::fps30Drop:
    case TimecodeRate::fps2997:
    case TimecodeRate::fps2997Drop:
        return 30;
    }
    return 25;
}

double actualFPS(TimecodeRate rate)
{
    switch (rate) {
    case TimecodeRate::fps23976:
        return 24.0 / 1.001;
    case TimecodeRate::fps24975:
        return 24.975;
    case TimecodeRate::fps2997:
    case TimecodeRate::fps2997Drop:
        return 30.0 / 1.001;
    // fps24, fps25, fps30 and fps30Drop run exactly at their label rate.
    default:
        return nominalFPS(rate);
    }
}

bool isDropFrame(TimecodeRate rate)
{
    return rate == TimecodeRate::fps30Drop || rate == TimecodeRate::fps2997Drop;
}

} // namespace viruro

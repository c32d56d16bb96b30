#pragma once

#include "common/Date.h"

namespace viruro::test {

// A fixed origin for synthetic interval dates, and the date `seconds` after it. Whole and
// binary fractions of a second are exact at this magnitude, so cadence edges are exact.
inline const Date t0{Seconds(1'700'000'000)};

inline Date at(double seconds)
{
    return t0 + Seconds(seconds);
}

} // namespace viruro::test

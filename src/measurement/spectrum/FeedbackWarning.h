#pragma once

#include "common/Date.h"

namespace viruro {

// A tone ringing the way acoustic feedback does: its frequency and the moment it first
// qualified (not the moment it was confirmed).
struct FeedbackWarning {
    double frequency = 0; // Hz
    Date since;

    bool operator==(const FeedbackWarning&) const = default;
};

} // namespace viruro

#pragma once

namespace viruro {

// A closed interval of levels, lower to upper.
template <typename T>
struct ClosedRange {
    T lower{};
    T upper{};

    bool operator==(const ClosedRange&) const = default;

    T span() const { return upper - lower; }
    // `value` moved into the range; a value that is not a number lands on the lower bound.
    T clamp(T value) const
    {
        if (!(value >= lower))
            return lower;
        return value > upper ? upper : value;
    }
};

} // namespace viruro

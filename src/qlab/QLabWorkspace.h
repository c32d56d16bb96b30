#pragma once

#include <string>

namespace viruro {

// One workspace that QLab has open.
struct QLabWorkspace {
    std::string id;   // QLab's uniqueID
    std::string name; // display name

    bool operator==(const QLabWorkspace&) const = default;
};

} // namespace viruro

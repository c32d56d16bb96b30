#pragma once

#include <string>

#include "common/Date.h"
#include "common/Uuid.h"

namespace viruro {

// One cue marker on the level graph.
struct GraphMarker {
    Uuid id;
    Date date;
    std::string label; // the cue number, or its name when the number is empty

    bool operator==(const GraphMarker&) const = default;
};

} // namespace viruro

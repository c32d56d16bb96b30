#pragma once

#include <optional>
#include <string>

#include "common/Json.h"

namespace viruro {

// One answer from QLab.
struct QLabReply {
    std::string address;                    // normally the address of the request answered
    std::optional<std::string> workspaceID; // the workspace that answered
    std::string status;                     // "ok", "denied", …
    std::optional<Json> data;               // absent when the answer has none; JSON null is kept

    bool isOK() const { return status == "ok"; }

    bool operator==(const QLabReply&) const = default;
};

} // namespace viruro

#pragma once

#include <optional>
#include <string>

#include "common/Date.h"
#include "common/Json.h"

namespace viruro {

// One Dante device as last advertised. Its JSON form travels on the crew link, so the field
// names and their order are a wire format.
struct DanteDevice {
    std::string id{}; // the DNS-SD service instance name, also the display name
    std::optional<std::string> model{};
    std::optional<std::string> manufacturer{};
    std::optional<std::string> firmware{};
    std::optional<std::string> address{}; // absent until the service has been resolved
    bool isOnline = true;
    Date firstSeen{};
    Date lastChange{}; // when it last went offline or came back

    const std::string& name() const { return id; }

    bool operator==(const DanteDevice&) const = default;

    // Dates as seconds since 2001-01-01T00:00:00Z; absent optionals are left out.
    Json toJson() const;
    // Throws JsonDecodingError on a missing required key or a value of the wrong type.
    static DanteDevice fromJson(const Json& json);
};

} // namespace viruro

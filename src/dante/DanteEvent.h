#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/Date.h"
#include "common/Json.h"
#include "common/Uuid.h"

namespace viruro {

// One entry of the dropout log. Its JSON form travels on the crew link.
struct DanteEvent {
    // Raw values are the case names.
    enum class Kind { droppedOut, returned };

    Uuid id{};
    std::string device{}; // the service name of the device concerned
    Kind kind = Kind::droppedOut;
    Date date{};

    bool operator==(const DanteEvent&) const = default;

    // The date as seconds since 2001-01-01T00:00:00Z, the identifier in upper case.
    Json toJson() const;
    // Every key is required; a kind other than the two raw values is a JsonDecodingError.
    static DanteEvent fromJson(const Json& json);
};

std::string_view rawValue(DanteEvent::Kind kind);
// Exact match only; any other text is no kind.
std::optional<DanteEvent::Kind> danteEventKindFromRawValue(std::string_view raw);

} // namespace viruro

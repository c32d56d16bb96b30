#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "network/TxtRecord.h"

namespace viruro {

// What a Dante device's TXT record says about it.
namespace DanteAdvertisement {

struct Details {
    std::optional<std::string> model;
    std::optional<std::string> manufacturer;
    std::optional<std::string> firmware;

    bool operator==(const Details&) const = default;
};

// Each detail is the first of its keys whose value is not blank once trimmed of spaces and
// tabs (line breaks stay); keys match exactly. Model: "model", "model_id"; manufacturer:
// "mf", "manufacturer"; firmware: "router_vers", "server_vers", "arcp_vers".
Details details(const TxtRecord& txt);

// `text` (UTF-8) without the tabs and Unicode space separators at both ends.
std::string_view trimmedSpaces(std::string_view text);

} // namespace DanteAdvertisement
} // namespace viruro

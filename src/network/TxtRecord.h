#pragma once

#include <functional>
#include <map>
#include <string>

namespace viruro {

// A DNS-SD TXT record as key/value text: a key without "=" has an empty value, and of a key
// given twice the first one counts.
using TxtRecord = std::map<std::string, std::string, std::less<>>;

} // namespace viruro

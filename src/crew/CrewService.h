#pragma once

#include <cstddef>
#include <string>

namespace viruro::CrewService {

// How a primary is found on the local network: by DNS-SD, under its station name.
inline constexpr const char* type = "_viruro._tcp";
inline constexpr const char* domain = "local";
// The longest DNS-SD instance name, in UTF-8 bytes.
inline constexpr std::size_t maximumNameBytes = 63;

// The name a primary advertises: the station name, cut within 63 bytes at a character
// boundary.
std::string advertisedName(const std::string& stationName);

} // namespace viruro::CrewService

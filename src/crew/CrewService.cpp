#include "crew/CrewService.h"

namespace viruro::CrewService {

std::string advertisedName(const std::string& stationName)
{
    if (stationName.size() <= maximumNameBytes)
        return stationName;
    std::size_t end = maximumNameBytes;
    // Back to the first byte of a character.
    while (end > 0 && (static_cast<unsigned char>(stationName[end]) & 0xC0) == 0x80)
        --end;
    return stationName.substr(0, end);
}

} // namespace viruro::CrewService

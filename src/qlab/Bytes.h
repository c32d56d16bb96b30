#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace viruro {

// Raw bytes of a packet or of a received chunk, and a read-only view of some.
using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

} // namespace viruro

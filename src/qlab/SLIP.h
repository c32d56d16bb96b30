#pragma once

#include <cstdint>

#include "qlab/Bytes.h"

// Double-ended SLIP framing (RFC 1055): an END byte before and after every packet.
namespace viruro::SLIP {

inline constexpr std::uint8_t end = 0xC0;    // ends, and here also begins, a packet
inline constexpr std::uint8_t esc = 0xDB;    // escapes the next byte
inline constexpr std::uint8_t escEnd = 0xDC; // after esc: a data byte 0xC0
inline constexpr std::uint8_t escEsc = 0xDD; // after esc: a data byte 0xDB

// One packet framed and escaped, ready to send. An empty packet is C0 C0.
Bytes encode(ByteView packet);

} // namespace viruro::SLIP

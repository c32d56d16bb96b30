#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qlab/Bytes.h"
#include "qlab/OSCArgument.h"

namespace viruro {

// An OSC 1.0 message: an address and its arguments.
struct OSCMessage {
    std::string address;
    std::vector<OSCArgument> arguments;

    bool operator==(const OSCMessage&) const = default;

    // The OSC 1.0 bytes. The address is written as given (no "/" is checked or added).
    // Nothing when a blob is too large for OSC's 32-bit size field.
    std::optional<Bytes> encoded() const;

    // Reads one packet. Nothing when it is not an acceptable message: no terminated address,
    // an address without a leading "/", a type-tag string without ",", an unknown tag, or an
    // argument that does not fit in the bytes. Bytes after the last argument are ignored;
    // invalid UTF-8 in strings becomes U+FFFD.
    static std::optional<OSCMessage> decode(ByteView bytes);
};

} // namespace viruro

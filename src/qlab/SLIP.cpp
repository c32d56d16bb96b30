/*
 * Frames one packet for the stream by putting an END byte on each side and replacing each END or
 * ESC byte inside it with a two-byte escape.
 */
#include "qlab/SLIP.h"

namespace viruro::SLIP {

Bytes encode(ByteView packet)
{
    Bytes out;
    // The eight spare bytes cover both END bytes and a few escapes before the vector has to grow.
    out.reserve(packet.size() + 8);
    out.push_back(end);
    for (std::uint8_t byte : packet) {
        if (byte == esc) {
            out.push_back(esc);
            out.push_back(escEsc);
        } else if (byte == end) {
            out.push_back(esc);
            out.push_back(escEnd);
        } else {
            out.push_back(byte);
        }
    }
    out.push_back(end);
    return out;
}

} // namespace viruro::SLIP

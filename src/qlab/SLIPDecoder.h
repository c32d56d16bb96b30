#pragma once

#include <cstddef>
#include <vector>

#include "qlab/Bytes.h"

namespace viruro {

// Cuts a byte stream into SLIP packets. Packets and escape sequences may be split across
// chunks at any byte. Use one decoder per connection (the QLab link allows 4 MiB packets).
class SLIPDecoder {
public:
    explicit SLIPDecoder(std::size_t maximumPacketSize) : maximumPacketSize_(maximumPacketSize) {}

    // The packets completed by this chunk, in arrival order; empty packets are never
    // returned. An unfinished packet longer than the maximum when the chunk ends is
    // discarded; packets completed within the chunk are returned whatever their size.
    std::vector<Bytes> feed(ByteView bytes);

    // Forgets the unfinished packet and the escape state.
    void reset();

    std::size_t maximumPacketSize() const { return maximumPacketSize_; }

private:
    Bytes buffer_; // keeps its storage between packets
    bool isEscaping_ = false;
    std::size_t maximumPacketSize_;
};

} // namespace viruro

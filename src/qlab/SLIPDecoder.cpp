/*
 * Reassembles SLIP packets from chunks cut at any byte. feed carries the unfinished packet in
 * buffer_ and a pending escape in isEscaping_ from one call to the next, and returns each packet
 * that an END byte closes. The size limit is applied to the unfinished packet only when a chunk
 * ends, and reset drops both pieces of carried state.
 */
#include "qlab/SLIPDecoder.h"

#include "qlab/SLIP.h"

namespace viruro {

std::vector<Bytes> SLIPDecoder::feed(ByteView bytes)
{
    std::vector<Bytes> packets;
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const last = p + bytes.size();
    while (p < last) {
        // The byte after an ESC is decoded here, even when the ESC ended the previous chunk.
        if (isEscaping_) {
            isEscaping_ = false;
            std::uint8_t byte = *p++;
            // Malformed escapes (END included) stand for themselves.
            buffer_.push_back(byte == SLIP::escEsc ? SLIP::esc : byte == SLIP::escEnd ? SLIP::end : byte);
            continue;
        }
        // Copy a run of ordinary bytes at once.
        const std::uint8_t* run = p;
        while (p < last && *p != SLIP::end && *p != SLIP::esc)
            ++p;
        buffer_.insert(buffer_.end(), run, p);
        if (p == last)
            break;
        if (*p == SLIP::esc) {
            isEscaping_ = true;
        } else if (!buffer_.empty()) {
            packets.emplace_back(buffer_);
            buffer_.clear();
        }
        ++p;
    }
    // Checked once per chunk, so a large chunk can grow the buffer well past the limit before it
    // is dropped.
    if (buffer_.size() > maximumPacketSize_)
        reset();
    return packets;
}

void SLIPDecoder::reset()
{
    buffer_.clear();
    isEscaping_ = false;
}

} // namespace viruro

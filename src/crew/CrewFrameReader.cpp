/*
 * Incrementally splits a byte stream into length-prefixed frames. The 4-byte header may fill
 * across calls; its length then switches the reader to collecting the body, which is kept until
 * the last byte arrives.
 */
#include "crew/CrewFrameReader.h"

#include <algorithm>

namespace viruro {

CrewFrameReader::Result CrewFrameReader::read(std::span<const std::uint8_t>& input)
{
    if (failed_) {
        // After a bad header every later byte is dropped, and each call reports tooLong again.
        input = {};
        return Result::tooLong;
    }
    while (!input.empty()) {
        if (!inBody_) {
            std::size_t take = std::min(header_.size() - headerFill_, input.size());
            std::copy_n(input.begin(), take, header_.begin() + static_cast<std::ptrdiff_t>(headerFill_));
            headerFill_ += take;
            input = input.subspan(take);
            if (headerFill_ < header_.size())
                return Result::needMore;
            // Cleared here so the header after this frame starts at its first byte.
            headerFill_ = 0;
            auto length = CrewFraming::lengthOfHeader(header_);
            if (!length) {
                failed_ = true;
                input = {};
                return Result::tooLong;
            }
            // A zero-length frame is skipped, and the loop goes on to the next header.
            if (*length == 0)
                continue;
            inBody_ = true;
            bodyLength_ = *length;
            body_.clear();
            // Grows with what arrives rather than with what the peer announces.
            body_.reserve(std::min<std::size_t>(bodyLength_, 64 * 1024));
        }
        std::size_t take = std::min(bodyLength_ - body_.size(), input.size());
        body_.append(reinterpret_cast<const char*>(input.data()), take);
        input = input.subspan(take);
        // Returns at the frame's end and leaves any further bytes in `input` for the next call.
        if (body_.size() == bodyLength_) {
            inBody_ = false;
            return Result::frame;
        }
    }
    return Result::needMore;
}

} // namespace viruro

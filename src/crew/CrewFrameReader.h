#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crew/CrewFraming.h"

namespace viruro {

// Splits the crew byte stream into frames as the bytes arrive, holding at most the one
// frame it is reading. Empty frames are skipped. A header that announces more than a reader
// takes ends the stream for good: from then on every byte is discarded.
class CrewFrameReader {
public:
    enum class Result {
        needMore, // every byte of the input was taken; the frame is not complete
        frame,    // a frame is complete: frame() holds its JSON; the input may hold more
        tooLong,  // the stream announced a frame longer than CrewFraming::maximumLength
    };

    // Takes bytes from the front of `input`, up to the end of the next frame.
    Result read(std::span<const std::uint8_t>& input);

    // The JSON of the frame read() just reported, until the next read().
    std::string_view frame() const { return body_; }

private:
    std::array<std::uint8_t, CrewFraming::headerSize> header_{};
    std::size_t headerFill_ = 0;
    bool inBody_ = false;
    bool failed_ = false;
    std::size_t bodyLength_ = 0;
    std::string body_;
};

} // namespace viruro

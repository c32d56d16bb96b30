#pragma once

#include <stdexcept>
#include <string>

namespace viruro {

// An AAC file that cannot be created, written or read; the message says why, in FFmpeg's
// or the system's words.
class AacFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // `what` followed by FFmpeg's text for the error code `averror`.
    static AacFileError fromCode(const std::string& what, int averror);
};

} // namespace viruro

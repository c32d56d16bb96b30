/*
 * Builds an AacFileError from a description plus FFmpeg's text for an error code.
 */
#include "platform/AacFileError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace viruro {

AacFileError AacFileError::fromCode(const std::string& what, int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return AacFileError(what + ": " + text);
}

} // namespace viruro

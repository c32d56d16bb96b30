/*
 * Lowers FFmpeg's process-wide log level so that only errors print.
 */
#include "platform/FfmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace viruro::FfmpegLog {

void showErrorsOnly()
{
    av_log_set_level(AV_LOG_ERROR);
}

} // namespace viruro::FfmpegLog

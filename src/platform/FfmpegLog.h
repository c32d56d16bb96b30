#pragma once

namespace viruro::FfmpegLog {

// Keeps FFmpeg's own chatter (encoder statistics, notices) off the terminal; its errors
// still print, and every failure also reaches the caller as an AacFileError.
void showErrorsOnly();

} // namespace viruro::FfmpegLog

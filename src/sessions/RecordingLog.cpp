/*
 * Defines the "Viruro.Recording" logging category that RecordingLog.h declares.
 */
#include "sessions/RecordingLog.h"

namespace viruro {

Q_LOGGING_CATEGORY(recordingLog, "Viruro.Recording")

} // namespace viruro

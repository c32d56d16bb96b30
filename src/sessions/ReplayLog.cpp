/*
 * Defines the replay logging category that the header declares.
 */
#include "sessions/ReplayLog.h"

namespace viruro {

Q_LOGGING_CATEGORY(replayLog, "Viruro.Replay")

} // namespace viruro

/*
 * Defines the audio logging category, named Viruro.Audio.
 */
#include "audio/AudioLog.h"

namespace viruro {

Q_LOGGING_CATEGORY(audioLog, "Viruro.Audio")

} // namespace viruro

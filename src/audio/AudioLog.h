#pragma once

#include <QLoggingCategory>

namespace viruro {

// The log of audio capture and playback.
Q_DECLARE_LOGGING_CATEGORY(audioLog)

} // namespace viruro

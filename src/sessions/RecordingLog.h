#pragma once

#include <QLoggingCategory>

namespace viruro {

// "Viruro.Recording": writing session documents, audio and measurement frames.
Q_DECLARE_LOGGING_CATEGORY(recordingLog)

} // namespace viruro

#pragma once

#include <QLoggingCategory>

namespace viruro {

// "Viruro.Replay": opening and playing recordings.
Q_DECLARE_LOGGING_CATEGORY(replayLog)

} // namespace viruro

#pragma once

#include <QLoggingCategory>

namespace viruro {

// The log of Dante device monitoring.
Q_DECLARE_LOGGING_CATEGORY(danteLog)

} // namespace viruro

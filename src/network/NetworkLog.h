#pragma once

#include <QLoggingCategory>

namespace viruro {

// The log of service discovery.
Q_DECLARE_LOGGING_CATEGORY(networkLog)

} // namespace viruro

#pragma once

#include <QLoggingCategory>

namespace viruro {

// The log of the crew link: its connections, discovery and what it drops.
Q_DECLARE_LOGGING_CATEGORY(crewLog)

} // namespace viruro

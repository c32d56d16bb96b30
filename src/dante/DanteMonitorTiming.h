#pragma once

#include <chrono>

namespace viruro {

// The delays of Dante monitoring. The defaults are the ones the application runs with; tests
// scale them down.
struct DanteMonitorTiming {
    // After browsing fails (no daemon, daemon gone), browsing starts again this much later.
    std::chrono::milliseconds retryDelay{5000};
};

} // namespace viruro

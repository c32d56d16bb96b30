#pragma once

#include <chrono>

namespace viruro {

// The delays of Dante monitoring. The defaults are the ones the application runs with; tests
// scale them down.
struct DanteMonitorTiming {
    // After browsing fails (no daemon, daemon gone), browsing starts again this much later.
    std::chrono::milliseconds retryDelay{5000};
    // A device whose resolution failed is resolved again this much later, while it stays
    // advertised.
    std::chrono::milliseconds resolveRetryDelay{5000};
    // When browsing begins again (after a failure, or monitoring switched back on), a device
    // listed online that the daemon has not reported this long after it answered has gone
    // meanwhile.
    std::chrono::milliseconds rediscoveryWindow{10000};
};

} // namespace viruro

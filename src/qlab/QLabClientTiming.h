#pragma once

#include <chrono>

namespace viruro {

// Every delay and interval of the QLab link. The defaults are the ones the application
// runs with; tests scale them down.
struct QLabClientTiming {
    using Duration = std::chrono::milliseconds;

    // A burst of settings changes (typing a host name) costs one connection.
    Duration configureDelay{600};
    // A host that does not complete the TCP handshake by then counts as unreachable.
    Duration connectTimeout{5000};
    Duration reconnectDelay{3000};
    Duration heartbeatInterval{10000};
    // More than this without a decoded message means the link is dead.
    Duration silenceLimit{30000};
    // Values of the newest cues are refreshed at this pace ...
    Duration pollInterval{1000};
    // ... and the whole running-cue list every this many poll ticks.
    int fullListEveryTicks = 5;
    // Delays of the running-cue refresh after a cue start event, a cue stop event and an
    // update notice.
    Duration cueStartRefreshDelay{0};
    Duration cueStopRefreshDelay{100};
    Duration updateRefreshDelay{150};
};

} // namespace viruro

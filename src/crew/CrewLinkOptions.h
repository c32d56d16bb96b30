#pragma once

#include <chrono>
#include <cstddef>

#include <QHostAddress>
#include <QString>

#include "common/Date.h"

namespace viruro {

// The delays and limits of the crew link. The defaults are the ones the application runs
// with; tests shorten them and listen on loopback.
struct CrewLinkOptions {
    // After the listener or the browser fails, it starts again this much later.
    std::chrono::milliseconds restartDelay{3000};
    // After the link to the primary is lost, or resolving it failed, a secondary tries again
    // this much later.
    std::chrono::milliseconds reconnectDelay{2000};
    // How often a secondary looks whether intervals still arrive, a primary whether its
    // connections said hello in time, and a renamed station whether the stations it knew
    // still count ...
    std::chrono::milliseconds watchdogInterval{500};
    // ... how old the last one may be for the link to count as receiving ...
    Seconds receiveLimit{2.0};
    // ... how long a primary keeps a connection that has not said hello (stations say hello
    // first, and one that never does holds a place for nothing; it looks as often) ...
    Seconds helloLimit{10.0};
    // ... and how long, after a new name restarted the link, the stations it knew count as
    // known while they find it again: a reconnect, and discovery of the new name, take longer.
    Seconds formerStationsLimit{10.0};
    // The primary's history for a new secondary: the newest messages, at most this many, and
    // within this many bytes of JSON, far below what a reader takes in one frame.
    std::size_t historyCount = 100;
    std::size_t historyBytes = 1024 * 1024;
    // Where a primary listens; port 0 takes any free one.
    QHostAddress listenAddress{QHostAddress::Any};
    quint16 listenPort = 0;
    // Where the computer's pretty name is kept, for a blank station name.
    QString machineInfoPath = QStringLiteral("/etc/machine-info");
};

} // namespace viruro

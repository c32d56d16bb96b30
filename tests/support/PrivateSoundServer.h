#pragma once

#include <QString>
#include <QTemporaryDir>

#include "SpawnedProgram.h"

namespace viruro::test {

// A sound server of one test's own, with its own socket and a 1 kHz sine source named
// "private_sine", which the test may stop and resume like a server that hangs, or kill and
// start again like a server that crashes and is restarted.
class PrivateSoundServer {
public:
    // Without `start`, the server is started later by start(): its address is known at once.
    explicit PrivateSoundServer(bool start = true);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    static bool isInstalled();

    // Starts the server and waits until it answers; false when it could not be started
    // (the reason says why).
    bool start();
    // False when no server could be started (the reason says why).
    bool isRunning() const { return running_; }
    const QString& failure() const { return failure_; }
    // Its address, for PULSE_SERVER.
    QString address() const;

    // Stops the server's process: it still takes connections but answers nothing.
    void pause();
    void resume();
    // Ends the server at once, as a crash does, and waits until it is gone; its socket is
    // left behind.
    void kill();

private:
    QTemporaryDir folder_;
    SpawnedProgram process_;
    bool running_ = false;
    QString failure_;
};

} // namespace viruro::test

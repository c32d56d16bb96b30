#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QTimer>

#include "common/Clock.h"
#include "mics/G4Protocol.h"
#include "mics/MicChannelReport.h"
#include "mics/MicReceiver.h"

class QUdpSocket;

namespace viruro {

// Every interval of watching a G4 receiver; tests shorten them.
struct G4ClientTiming {
    using Duration = std::chrono::milliseconds;

    Duration tickInterval{1000};
    // The push request is renewed every this many ticks (it asks for 60 s of pushes).
    int pushRenewalTicks = 25;
    // A receiver silent for longer than this, by the clock, is unreachable.
    Seconds silenceLimit{5.0};
    // A failed socket is built again after this.
    Duration restartDelay{5000};
};

// G4 receivers answer on the port they are asked on, and expect to be asked from it.
struct G4Ports {
    quint16 local = 53212;
    quint16 remote = 53212;
};

// Watches one ew G4 receiver over its plain-text UDP protocol: asks it to push its status,
// sends a report of its single channel after every datagram it understood, and says when
// it becomes reachable or falls silent. Main thread only.
//
// The socket is bound to the receiver port on every IPv4 address with address reuse, so
// several clients share it, and connected to the receiver, so the kernel drops datagrams
// from anyone else. When that fails before the receiver was ever heard (the port is taken
// without reuse), later sockets use a port of the system's choosing.
class G4ReceiverClient final : public QObject {
    Q_OBJECT
public:
    G4ReceiverClient(MicReceiver receiver, const Clock& clock, G4ClientTiming timing = {}, G4Ports ports = {},
        QObject* parent = nullptr);
    ~G4ReceiverClient() override;

    // Set by the owner before start(); called on the main thread.
    std::function<void(const MicChannelReport&)> onReport;
    std::function<void(bool reachable, const std::string& displayName)> onReachabilityChange;
    // Whether the receiver answers at all: false once, when the silence limit has passed
    // since the client first asked without an understood datagram; true once, with the first.
    std::function<void(bool answered)> onAnswer;

    // Opens the socket, asks for pushes and starts the tick; does nothing while a socket exists.
    void start();
    // Stops the pushes ("Push 0 0 0"), closes the socket, stops the tick and cancels a
    // pending restart.
    void stop();

    const MicReceiver& receiver() const { return receiver_; }
    bool isReachable() const { return isReachable_; }
    bool bindsLocalPort() const { return bindsLocalPort_; }
    const G4Protocol::Status& status() const { return status_; }
    // The receiver's identifier text and "#1".
    std::string channelKey() const;
    // The name the receiver reports, else the label, else the host.
    std::string displayName() const;

private:
    void open();
    void close();
    void subscribe();
    void readDatagrams(QUdpSocket* socket);
    void socketFailed(QUdpSocket* socket);
    void handle(std::string_view text);
    void tick();
    void checkSilence();
    void checkUnanswered();
    // Closes the socket and opens a new one after the restart delay.
    void restartSoon();
    void send(const std::string& command);

    MicReceiver receiver_;
    G4ClientTiming timing_;
    G4Ports ports_;
    const Clock& clock_;

    QUdpSocket* socket_ = nullptr;
    QTimer tickTimer_;
    QTimer restartTimer_;
    int elapsedTicks_ = 0;
    G4Protocol::Status status_;
    bool isReachable_ = false;
    bool bindsLocalPort_ = true;
    // When the client first asked; the answer is awaited from then on, across restarts.
    std::optional<Date> firstAsked_;
    bool hasAnswered_ = false;
    bool toldUnanswered_ = false;
};

} // namespace viruro

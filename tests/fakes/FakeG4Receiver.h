#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

namespace viruro::test {

// A stand-in for an ew G4 receiver on a loopback UDP port: it answers "Name" with its name,
// echoes a push request and then sends its status at the push interval until asked to stop
// ("Push 0 0 0") or told to be silent; it records every command it receives.
class FakeG4Receiver final : public QObject {
    Q_OBJECT
public:
    FakeG4Receiver();

    // Binds `address`:`port` (0 picks a free port). False when that fails.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return socket_.localPort(); }

    // The script.
    std::string name = "Lead Vox";
    std::string rfLevel = "-60";
    // The "Msg" line's words.
    std::string warnings = "OK";
    std::chrono::milliseconds pushInterval{20};
    // While true nothing is answered or pushed.
    bool silent = false;

    // Sends `data` as one datagram to the client that spoke last.
    void send(const QByteArray& data);
    // The status datagram the receiver pushes.
    QByteArray statusDatagram() const;

    // What it saw.
    std::vector<QByteArray> commands;
    int count(const QByteArray& command) const;
    bool isPushing() const { return pushTimer_.isActive(); }
    // Status datagrams pushed so far.
    int statusesSent = 0;
    std::optional<quint16> clientPort() const { return client_ ? std::optional(client_->second) : std::nullopt; }


private:
    void receive();

    QUdpSocket socket_;
    QTimer pushTimer_;
    std::optional<std::pair<QHostAddress, quint16>> client_;
};

} // namespace viruro::test

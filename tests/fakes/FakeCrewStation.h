#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include "crew/CrewFrameReader.h"
#include "crew/CrewMessage.h"

namespace viruro::test {

// One end of a crew connection that the test scripts: it sends the messages (or raw bytes)
// it is told to and keeps every message it reads, in order.
class FakeCrewPeer final : public QObject {
    Q_OBJECT

public:
    // Takes `socket`, connected or connecting.
    explicit FakeCrewPeer(std::unique_ptr<QTcpSocket> socket);
    ~FakeCrewPeer() override;

    // A fake secondary: connects to a primary on loopback.
    static std::unique_ptr<FakeCrewPeer> connectTo(quint16 port);

    void send(const CrewMessage& message);
    void sendBytes(const QByteArray& bytes);
    void hello(const std::string& station, CrewRole role) { send({CrewMessage::Hello{station, role}}); }
    void close();

    bool isConnected() const;
    // Every message read so far, oldest first.
    const std::vector<CrewMessage>& received() const { return received_; }
    // Their kinds: "roster", "hello", …
    std::vector<std::string> kinds() const;
    // The payloads of one kind, oldest first.
    template <class Payload> std::vector<Payload> all() const
    {
        std::vector<Payload> found;
        for (const CrewMessage& message : received_)
            if (const auto* payload = std::get_if<Payload>(&message.payload))
                found.push_back(*payload);
        return found;
    }
    // Runs the event loop until `count` messages were read, or for the test's patience.
    bool waitForMessages(std::size_t count);
    // Runs the event loop until the connection ended, or for the test's patience.
    bool waitForClose();
    void forget() { received_.clear(); }

private:
    void readAvailable();

    std::unique_ptr<QTcpSocket> socket_;
    CrewFrameReader reader_;
    std::vector<CrewMessage> received_;
};

// A primary the test scripts: listens on loopback and greets each secondary with its hello.
class FakeCrewPrimary final : public QObject {
    Q_OBJECT

public:
    explicit FakeCrewPrimary(std::string station = "FOH", bool greets = true);
    ~FakeCrewPrimary() override;

    quint16 port() const { return server_.serverPort(); }
    // Every connection accepted so far, oldest first.
    const std::vector<std::unique_ptr<FakeCrewPeer>>& peers() const { return peers_; }
    FakeCrewPeer* peer() const { return peers_.empty() ? nullptr : peers_.back().get(); }
    bool waitForPeers(std::size_t count);
    void closeListener() { server_.close(); }

    const std::string station;

private:
    QTcpServer server_;
    bool greets_;
    std::vector<std::unique_ptr<FakeCrewPeer>> peers_;
};

} // namespace viruro::test

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMetaObject>
#include <QString>

#include "crew/CrewFrameReader.h"
#include "crew/CrewMessage.h"
#include "crew/CrewRole.h"

class QAbstractSocket;
class QTcpSocket;

namespace viruro {

// One TCP connection between two crew stations: it reads frames as they arrive and hands
// each message to its owner, sends framed messages, and closes exactly once. Closed is
// final; the owner makes a new connection to connect again. A connect that is refused or
// gets no answer closes like any other failure.
//
// Main thread only. Every callback runs on the main thread and may destroy the connection.
class CrewConnection {
public:
    // Takes a socket a listener accepted, already connected, away from its parent.
    explicit CrewConnection(std::unique_ptr<QTcpSocket> accepted);
    // A connection to `host` (an address or a name) that start() opens.
    CrewConnection(QString host, quint16 port);
    // Drops the socket without running onClose.
    ~CrewConnection();

    CrewConnection(const CrewConnection&) = delete;
    CrewConnection& operator=(const CrewConnection&) = delete;

    // The peer's station name and role, for the owner to fill in from its hello.
    std::optional<std::string> station;
    std::optional<CrewRole> role;

    // Set by the owner before start(). onReady runs once when the connection is ready,
    // before the first message; onMessage for every readable message, in arrival order;
    // onClose once, whoever closed it.
    std::function<void()> onReady;
    std::function<void(CrewMessage)> onMessage;
    std::function<void()> onClose;

    bool isClosed() const { return closed_; }

    // A connection that holds more unsent bytes than this (two of the longest messages) is
    // closed with a log line: its peer has stopped reading, and nothing may grow for ever.
    static constexpr qint64 maximumUnsentBytes = 8 * 1024 * 1024;

    // Opens the connection, or for an accepted one reports it ready from the event loop.
    void start();
    // Frames and sends one message, in order with the others, also before the connection is
    // started or ready; nothing on a closed connection. A message that cannot be written is
    // dropped, one too long for any reader with a log line. Closes the connection when the
    // peer leaves more than maximumUnsentBytes unread.
    void send(const CrewMessage& message);
    void close();

    // No delay; keepalive after 5 s idle, every 2 s, 3 probes; and unacknowledged data
    // dropped after 10 s, so a peer that vanished with data in flight is noticed in seconds
    // rather than after a quarter of an hour of retries. False when the socket refused one.
    static bool applySocketOptions(QAbstractSocket& socket);

private:
    void becomeReady();
    void readAvailable();
    void deliver(std::string_view json);
    void peerClosed();
    void failed();
    void disconnectSocket();
    void write(const std::string& bytes);
    bool holdsTooMuch(qint64 unsent);

    std::unique_ptr<QTcpSocket> socket_;
    QString host_;
    quint16 port_ = 0;
    bool accepted_ = false;
    bool started_ = false;
    bool ready_ = false;
    bool closed_ = false;
    CrewFrameReader reader_;
    std::string unsent_; // frames sent before start()
    std::vector<QMetaObject::Connection> socketConnections_;
    // Expires with the object, so code that ran a callback can tell whether it still exists.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace viruro

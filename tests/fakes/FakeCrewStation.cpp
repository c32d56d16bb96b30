/*
 * Provides scripted loopback crew endpoints for tests. FakeCrewPeer owns a TCP socket, frames
 * outgoing CrewMessages with CrewFraming, and on readyRead passes incoming bytes through its
 * CrewFrameReader, decoding each complete frame into received_. FakeCrewPrimary listens on a
 * system-chosen loopback port, wraps each accepted socket in a FakeCrewPeer, and sends it a
 * primary hello when greets is set. The wait methods run the event loop through waitUntil until
 * their condition holds, so reading and accepting happen only while a test waits.
 */
#include "fakes/FakeCrewStation.h"

#include <span>

#include "crew/CrewFraming.h"
#include "EventLoopWait.h"

namespace viruro::test {

namespace {

// Shared by every wait method; returns false when the condition still fails after patience.
bool runUntil(const std::function<bool()>& done)
{
    return waitUntil(done, patience);
}

} // namespace

FakeCrewPeer::FakeCrewPeer(std::unique_ptr<QTcpSocket> socket)
    : socket_(std::move(socket))
{
    // Accepted sockets come as children of the server, and the peer owns the socket through
    // unique_ptr, so the parent is cleared to keep the socket from being deleted twice.
    socket_->setParent(nullptr);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &FakeCrewPeer::readAvailable);
}

FakeCrewPeer::~FakeCrewPeer()
{
    // The slot connection is dropped before abort so no signal raised by the abort reaches this
    // half-destroyed peer.
    disconnect(socket_.get(), nullptr, this, nullptr);
    socket_->abort();
}

std::unique_ptr<FakeCrewPeer> FakeCrewPeer::connectTo(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    // connectToHost returns at once, so the peer is handed back while still connecting.
    socket->connectToHost(QHostAddress::LocalHost, port);
    return std::make_unique<FakeCrewPeer>(std::move(socket));
}

void FakeCrewPeer::send(const CrewMessage& message)
{
    std::string frame = CrewFraming::frame(message);
    sendBytes(QByteArray(frame.data(), static_cast<qsizetype>(frame.size())));
}

void FakeCrewPeer::sendBytes(const QByteArray& bytes)
{
    socket_->write(bytes);
    socket_->flush();
}

void FakeCrewPeer::close()
{
    socket_->disconnectFromHost();
}

bool FakeCrewPeer::isConnected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

std::vector<std::string> FakeCrewPeer::kinds() const
{
    std::vector<std::string> kinds;
    for (const CrewMessage& message : received_)
        kinds.emplace_back(message.kind());
    return kinds;
}

bool FakeCrewPeer::waitForMessages(std::size_t count)
{
    return runUntil([&] { return received_.size() >= count; });
}

bool FakeCrewPeer::waitForClose()
{
    return runUntil([&] { return socket_->state() == QAbstractSocket::UnconnectedState; });
}

void FakeCrewPeer::readAvailable()
{
    const QByteArray bytes = socket_->readAll();
    std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
        static_cast<std::size_t>(bytes.size()));
    // One read may hold part of a frame, one frame or several; the loop ends when input is used up
    // or read reports no complete frame.
    while (!input.empty() && reader_.read(input) == CrewFrameReader::Result::frame)
        received_.push_back(CrewFraming::decode(reader_.frame()));
}

FakeCrewPrimary::FakeCrewPrimary(std::string station, bool greets)
    : station(std::move(station)),
      greets_(greets)
{
    // Port 0 lets the system choose a port, which port() reports.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // Several connections can be pending at one signal, so the queue is drained.
        while (server_.hasPendingConnections()) {
            peers_.push_back(std::make_unique<FakeCrewPeer>(std::unique_ptr<QTcpSocket>(server_.nextPendingConnection())));
            if (greets_)
                peers_.back()->hello(this->station, CrewRole::primary);
        }
    });
}

FakeCrewPrimary::~FakeCrewPrimary() = default;

bool FakeCrewPrimary::waitForPeers(std::size_t count)
{
    return runUntil([&] { return peers_.size() >= count; });
}

} // namespace viruro::test

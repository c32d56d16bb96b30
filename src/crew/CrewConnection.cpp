/*
 * Wraps one QTcpSocket for the crew link. start() wires the socket's signals, then either connects
 * out or queues readiness for an accepted socket, and flushes any frames sent before start. Once
 * ready, bytes are read in chunks into a CrewFrameReader, and each complete frame is decoded and
 * handed to onMessage. Peer close, socket error, oversized frame, failed write and unread backlog
 * all end in close(), which runs onClose once. Any callback may destroy the object, so every step
 * after a callback checks the weak pointer to lifetime_ before it touches a member.
 */
#include "crew/CrewConnection.h"

#include <array>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QTcpSocket>

#include "crew/CrewLog.h"

namespace viruro {

namespace {

// With 5 s idle, then 3 probes 2 s apart, a silent dead peer is dropped after about 5 + 3 × 2 = 11
// s.
constexpr int kKeepAliveIdleSeconds = 5;
constexpr int kKeepAliveIntervalSeconds = 2;
constexpr int kKeepAliveProbes = 3;
constexpr unsigned kUserTimeoutMilliseconds = 10'000;
// Frames longer than one chunk are assembled by the reader across several reads.
constexpr std::size_t kReadChunk = 16 * 1024;
// What Qt may hold unread beside the frame being read.
constexpr qint64 kSocketReadBuffer = 64 * 1024;

// Passes the value by address with its own size, so int and unsigned options both work; true only
// when setsockopt returns 0.
template <class T> bool setOption(qintptr descriptor, int level, int name, T value)
{
    return ::setsockopt(static_cast<int>(descriptor), level, name, &value, sizeof value) == 0;
}

} // namespace

CrewConnection::CrewConnection(std::unique_ptr<QTcpSocket> accepted)
    : socket_(std::move(accepted))
    , accepted_(true)
{
    // A listener's sockets are its children; this object alone decides when it goes.
    if (socket_)
        socket_->setParent(nullptr);
}

CrewConnection::CrewConnection(QString host, quint16 port)
    : socket_(std::make_unique<QTcpSocket>())
    , host_(std::move(host))
    , port_(port)
{
}

// Disconnecting first keeps the disconnected signal that abort() may emit from reaching peerClosed
// and running onClose.
CrewConnection::~CrewConnection()
{
    disconnectSocket();
    if (socket_) {
        socket_->abort();
        // The socket may be the sender of the signal whose handler destroys this object.
        socket_.release()->deleteLater();
    }
}

bool CrewConnection::applySocketOptions(QAbstractSocket& socket)
{
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // A socket with no descriptor reports -1, so the TCP-level options cannot be set.
    qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0)
        return false;
    bool ok = setOption(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleSeconds);
    // setOption is evaluated before `&& ok`, so every option is still tried after an earlier one
    // fails.
    ok = setOption(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds) && ok;
    ok = setOption(descriptor, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes) && ok;
    ok = setOption(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, kUserTimeoutMilliseconds) && ok;
    return ok;
}

void CrewConnection::start()
{
    // Calling start() again does nothing, and a closed connection never starts.
    if (started_ || closed_ || !socket_)
        return;
    started_ = true;
    QTcpSocket* socket = socket_.get();
    // Caps what Qt buffers unread, so a fast peer is held back by TCP rather than growing memory.
    socket->setReadBufferSize(kSocketReadBuffer);
    // Kept so that disconnectSocket can cut exactly these handlers.
    socketConnections_ = {
        QObject::connect(socket, &QTcpSocket::connected, socket, [this] { becomeReady(); }),
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] {
            // Bytes that arrive before readiness wait in the socket; becomeReady reads them.
            if (ready_)
                readAvailable();
        }),
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { peerClosed(); }),
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
            [this](QAbstractSocket::SocketError error) {
                // The end of the stream; `disconnected` follows and reads what is left.
                if (error != QAbstractSocket::RemoteHostClosedError)
                    failed();
            }),
    };
    std::weak_ptr<int> alive = lifetime_;
    if (accepted_) {
        // Like an outgoing connection, it becomes ready from the event loop, after the
        // owner's start() has returned.
        QMetaObject::invokeMethod(
            socket,
            [this, alive] {
                if (!alive.expired() && !closed_)
                    becomeReady();
            },
            Qt::QueuedConnection);
    } else {
        // A refused connect can surface at once through errorOccurred, run close() and let the
        // owner destroy this object, hence the checks below.
        socket->connectToHost(host_, port_);
    }
    // The socket holds them until the connection is ready. A connect can fail at once, and
    // the owner may drop this object in onClose.
    if (!alive.expired() && !closed_ && !unsent_.empty())
        write(std::exchange(unsent_, {}));
}

void CrewConnection::becomeReady()
{
    if (ready_ || closed_)
        return;
    ready_ = true;
    if (!applySocketOptions(*socket_))
        qCInfo(crewLog) << "Crew connection: the socket refused an option";
    std::weak_ptr<int> alive = lifetime_;
    // The callback is copied so it stays valid even if running it destroys this object.
    if (auto callback = onReady)
        callback();
    if (alive.expired() || closed_)
        return;
    readAvailable();
    // An accepted peer may have left before this side started.
    if (!alive.expired() && !closed_ && socket_->state() != QAbstractSocket::ConnectedState)
        close();
}

void CrewConnection::readAvailable()
{
    std::weak_ptr<int> alive = lifetime_;
    std::array<char, kReadChunk> chunk;
    while (!closed_ && socket_->bytesAvailable() > 0) {
        qint64 count = socket_->read(chunk.data(), static_cast<qint64>(chunk.size()));
        // A read error returns -1 and ends the loop; the error handler closes the connection.
        if (count <= 0)
            break;
        std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(chunk.data()),
            static_cast<std::size_t>(count));
        while (!input.empty()) {
            // Each call consumes bytes only up to the end of one frame, so the inner loop runs
            // again for further frames in the same chunk; needMore means the chunk is used up.
            switch (reader_.read(input)) {
            case CrewFrameReader::Result::needMore:
                break;
            case CrewFrameReader::Result::tooLong:
                close();
                return;
            case CrewFrameReader::Result::frame:
                // The frame view is valid only until the next read(), so it is delivered first.
                deliver(reader_.frame());
                if (alive.expired() || closed_)
                    return;
                break;
            }
        }
    }
}

void CrewConnection::deliver(std::string_view json)
{
    std::optional<CrewMessage> message;
    try {
        message = CrewFraming::decode(json);
    } catch (const JsonDecodingError&) {
        // Only this frame is skipped; the connection stays open.
        qCInfo(crewLog) << "Ignored an unreadable crew message";
        return;
    }
    if (auto callback = onMessage)
        callback(std::move(*message));
}

void CrewConnection::peerClosed()
{
    // Frames that arrived whole before the end are still delivered.
    std::weak_ptr<int> alive = lifetime_;
    // Bytes that arrived before readiness are not delivered when the peer closes first.
    if (ready_)
        readAvailable();
    if (!alive.expired())
        close();
}

void CrewConnection::failed()
{
    qCInfo(crewLog).noquote() << "Crew connection failed:" << socket_->errorString();
    close();
}

void CrewConnection::send(const CrewMessage& message)
{
    if (closed_ || !socket_)
        return;
    std::string frame;
    try {
        frame = CrewFraming::frame(message);
    } catch (const CrewFraming::MessageTooLong& error) {
        qCWarning(crewLog).noquote() << "Dropped a crew" << QString::fromUtf8(message.kind()) << "message of"
                                     << error.length() << "bytes, more than a station reads";
        return;
    } catch (const JsonEncodingError&) {
        return;
    }
    if (!started_) {
        // Frames queued before start count against the same limit as the socket's backlog.
        unsent_ += frame;
        holdsTooMuch(static_cast<qint64>(unsent_.size()));
        return;
    }
    // After start but before connected, QTcpSocket holds the bytes until the connection is up.
    write(frame);
}

void CrewConnection::write(const std::string& bytes)
{
    // A write can report its failure at once, and the owner may drop this object in onClose.
    std::weak_ptr<int> alive = lifetime_;
    if (socket_->write(bytes.data(), static_cast<qint64>(bytes.size())) < 0) {
        if (!alive.expired())
            close();
        return;
    }
    // bytesToWrite counts everything still queued in Qt, which grows when the peer stops reading.
    if (!alive.expired() && !closed_)
        holdsTooMuch(socket_->bytesToWrite());
}

bool CrewConnection::holdsTooMuch(qint64 unsent)
{
    // A backlog of exactly 8 MiB keeps the connection; one byte more closes it.
    if (unsent <= maximumUnsentBytes)
        return false;
    qCWarning(crewLog).noquote() << "Closed a crew connection whose peer left" << unsent << "bytes unread";
    close();
    return true;
}

void CrewConnection::close()
{
    if (closed_)
        return;
    // Set first, so a close reached again from inside the handling returns at once.
    closed_ = true;
    disconnectSocket();
    if (socket_)
        socket_->abort();
    // Exchanging onClose out means it runs once and may destroy this object, so nothing is touched
    // after it.
    if (auto callback = std::exchange(onClose, nullptr))
        callback();
}

void CrewConnection::disconnectSocket()
{
    for (const QMetaObject::Connection& connection : socketConnections_)
        QObject::disconnect(connection);
    socketConnections_.clear();
}

} // namespace viruro

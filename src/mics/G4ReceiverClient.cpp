/*
 * Watches one G4 receiver over a UDP socket. start opens the socket; its connected signal sends
 * the Name query and the push request, and each readyRead hands understood datagrams to handle,
 * which updates status_ and reports the channel. The tick renews the push and checks for silence
 * and for a receiver that never answered. When a socket fails it is closed, and restartTimer_
 * calls start again. status_ and the reachability and answer flags outlive every socket, and each
 * socket handler compares its socket with socket_, so a socket that was replaced is ignored.
 */
#include "mics/G4ReceiverClient.h"

#include <algorithm>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "mics/MicsLog.h"

namespace viruro {

namespace {

// A datagram with any byte of 0x80 or above is dropped whole.
bool isAscii(const QByteArray& data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

G4ReceiverClient::G4ReceiverClient(
    MicReceiver receiver, const Clock& clock, G4ClientTiming timing, G4Ports ports, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)), timing_(timing), ports_(ports), clock_(clock)
{
    tickTimer_.setTimerType(Qt::PreciseTimer);
    tickTimer_.setInterval(timing_.tickInterval);
    connect(&tickTimer_, &QTimer::timeout, this, &G4ReceiverClient::tick);
    restartTimer_.setSingleShot(true);
    restartTimer_.setInterval(timing_.restartDelay);
    connect(&restartTimer_, &QTimer::timeout, this, &G4ReceiverClient::start);
}

G4ReceiverClient::~G4ReceiverClient()
{
    stop();
}

std::string G4ReceiverClient::channelKey() const
{
    return MicChannelReport::channelKey(receiver_.id, 1);
}

std::string G4ReceiverClient::displayName() const
{
    if (status_.name)
        return *status_.name;
    return receiver_.label.empty() ? receiver_.host : receiver_.label;
}

void G4ReceiverClient::start()
{
    if (socket_)
        return;
    restartTimer_.stop();
    // This is set only once, so the silence limit for onAnswer counts from the first start and
    // runs on across restarts.
    if (!firstAsked_)
        firstAsked_ = clock_.now();
    // A socket that keeps failing never ticks: its restarts look instead.
    checkUnanswered();
    open();
    elapsedTicks_ = 0;
    tickTimer_.start();
}

void G4ReceiverClient::stop()
{
    restartTimer_.stop();
    close();
}

void G4ReceiverClient::close()
{
    tickTimer_.stop();
    if (!socket_)
        return;
    // socket_ is cleared first, so a signal the old socket emits while it is torn down fails every
    // socket == socket_ check.
    QUdpSocket* socket = socket_;
    socket_ = nullptr;
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->write(QByteArray::fromStdString(G4Protocol::push(0, 0, 0)));
    socket->disconnect(this);
    socket->abort();
    // The socket is deleted later because close can run inside that socket's own errorOccurred
    // handler, through socketFailed and restartSoon.
    socket->deleteLater();
}

void G4ReceiverClient::open()
{
    auto socket = new QUdpSocket(this);
    socket_ = socket;
    connect(socket, &QUdpSocket::connected, this, [this, socket] {
        if (socket == socket_)
            subscribe();
    });
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readDatagrams(socket); });
    connect(socket, &QUdpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        // An ICMP port-unreachable from a receiver that is off is silence, not a failure;
        // so is any error that leaves the socket connected.
        if (error == QAbstractSocket::ConnectionRefusedError || socket->state() == QAbstractSocket::ConnectedState)
            return;
        socketFailed(socket);
    });

    // Port 0 lets the system choose a free local port.
    quint16 localPort = bindsLocalPort_ ? ports_.local : 0;
    if (!socket->bind(QHostAddress::AnyIPv4, localPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        // Reported from the event loop, as a socket's own failure would be.
        QMetaObject::invokeMethod(this, [this, socket] { socketFailed(socket); }, Qt::QueuedConnection);
        return;
    }
    socket->connectToHost(QString::fromStdString(receiver_.host), ports_.remote);
}

void G4ReceiverClient::socketFailed(QUdpSocket* socket)
{
    if (socket != socket_)
        return;
    qCInfo(micsLog) << "G4 receiver" << QString::fromStdString(receiver_.host) << "socket failed:" << socket->errorString();
    // After any socket failure before the receiver was first heard, every later socket uses a
    // system-chosen port.
    if (bindsLocalPort_ && !isReachable_)
        bindsLocalPort_ = false;
    restartSoon();
}

void G4ReceiverClient::restartSoon()
{
    close();
    restartTimer_.start();
}

void G4ReceiverClient::subscribe()
{
    send("Name\r");
    // This asks for a push every 500 ms for 60 s. With the default 25 ticks of 1 s, it is renewed
    // every 25 s, well before it runs out.
    send(G4Protocol::push(60, 500, 7));
}

void G4ReceiverClient::send(const std::string& command)
{
    // Fire and forget: a receiver that is off answers with silence.
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->write(QByteArray::fromStdString(command));
}

void G4ReceiverClient::readDatagrams(QUdpSocket* socket)
{
    // Every readyRead is answered by at least one read: the socket signals again only
    // after a read, and a pending error (an ICMP answer) is consumed by reading too.
    do {
        QNetworkDatagram datagram = socket->receiveDatagram();
        // In a do-while, continue jumps to the condition, so a replaced socket is still drained
        // but its datagrams are ignored.
        if (socket != socket_)
            continue;
        if (datagram.isValid() && isAscii(datagram.data()))
            handle(datagram.data().toStdString());
    } while (socket->hasPendingDatagrams());
}

void G4ReceiverClient::handle(std::string_view text)
{
    if (!G4Protocol::apply(text, status_, clock_.now()))
        return;
    if (!hasAnswered_) {
        hasAnswered_ = true;
        if (onAnswer)
            onAnswer(true);
    }
    if (!isReachable_) {
        isReachable_ = true;
        if (onReachabilityChange)
            onReachabilityChange(true, displayName());
    }
    // A report follows every understood datagram, even when nothing changed.
    if (onReport)
        onReport(MicChannelReport{channelKey(), displayName(), status_.hasSignal(), status_.lowSignal(), status_.lowBattery()});
}

void G4ReceiverClient::tick()
{
    if (++elapsedTicks_ >= timing_.pushRenewalTicks) {
        elapsedTicks_ = 0;
        subscribe();
    }
    checkSilence();
    checkUnanswered();
}

void G4ReceiverClient::checkUnanswered()
{
    // onAnswer(false) is sent at most once: with a 5 s limit, a first ask at t and no answer, it
    // fires at the first check after t+5 s.
    if (hasAnswered_ || toldUnanswered_ || !firstAsked_ || clock_.now() - *firstAsked_ <= timing_.silenceLimit)
        return;
    toldUnanswered_ = true;
    if (onAnswer)
        onAnswer(false);
}

void G4ReceiverClient::checkSilence()
{
    if (!isReachable_ || !status_.lastHeard || clock_.now() - *status_.lastHeard <= timing_.silenceLimit)
        return;
    isReachable_ = false;
    if (onReachabilityChange)
        onReachabilityChange(false, displayName());
    // The push is asked for again at once. The receiver becomes reachable again only when handle
    // gets its next understood datagram.
    subscribe();
}

} // namespace viruro

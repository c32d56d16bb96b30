/*
 * Emulates a receiver on a UDP socket that `listen` must bind before anything arrives. `receive`
 * drains every pending datagram, records it, remembers its sender as the client, and answers it. A
 * name request gets the name. A stop request halts `pushTimer_`. Any other push request is echoed
 * and starts the timer. Each timeout then sends `statusDatagram` to the last client unless
 * `silent` is set.
 */
#include "fakes/FakeG4Receiver.h"

#include <algorithm>

#include <QNetworkDatagram>

namespace viruro::test {

FakeG4Receiver::FakeG4Receiver()
{
    connect(&socket_, &QUdpSocket::readyRead, this, &FakeG4Receiver::receive);
    connect(&pushTimer_, &QTimer::timeout, this, [this] {
        if (silent)
            return;
        send(statusDatagram());
        ++statusesSent;
    });
}

bool FakeG4Receiver::listen(const QHostAddress& address, quint16 port)
{
    return socket_.bind(address, port);
}

QByteArray FakeG4Receiver::statusDatagram() const
{
    // With the defaults this is "RF -60 0 1\rAF -30 -20\rBat 3\rMsg OK\r": four
    // carriage-return-terminated lines in one datagram.
    return QByteArray::fromStdString("RF " + rfLevel + " 0 1\rAF -30 -20\rBat 3\rMsg " + warnings + "\r");
}

void FakeG4Receiver::send(const QByteArray& data)
{
    // Until a non-silent datagram has arrived, `client_` is empty and nothing goes out, including
    // timer pushes.
    if (client_)
        socket_.writeDatagram(data, client_->first, client_->second);
}

int FakeG4Receiver::count(const QByteArray& command) const
{
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

void FakeG4Receiver::receive()
{
    while (socket_.hasPendingDatagrams()) {
        QNetworkDatagram datagram = socket_.receiveDatagram();
        if (!datagram.isValid())
            continue;
        QByteArray command = datagram.data();
        commands.push_back(command);
        // Silent commands are still recorded but leave `client_` unchanged, so later answers go to
        // the sender from before the silence.
        if (silent)
            continue;
        client_ = std::pair(datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
        if (command == "Name\r") {
            send(QByteArray::fromStdString("Name " + name + "\r"));
        } else if (command == "Push 0 0 0\r") {
            pushTimer_.stop();
        } else if (command.startsWith("Push ")) {
            send(command);
            // `start` restarts a running timer, so a repeated push request resets the phase; the
            // first status follows one interval after the echo.
            pushTimer_.start(pushInterval);
        }
    }
}

} // namespace viruro::test

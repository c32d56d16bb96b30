#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "fakes/FakeEWDXReceiver.h"

namespace viruro::test {

// Runs the event loop until `done`, for at most the tests' common patience.
inline bool waitFor(const std::function<bool()>& done)
{
    return waitUntil(done, patience);
}

// One reachability callback of a receiver client.
struct Reachability {
    bool reachable;
    std::string name;
    bool operator==(const Reachability&) const = default;
};

// Certificates cost an openssl run each: made once per test program.
inline const TestCertificate& firstCertificate()
{
    static const TestCertificate certificate = TestCertificate::make(QStringLiteral("rx-one"));
    return certificate;
}

inline const TestCertificate& secondCertificate()
{
    static const TestCertificate certificate = TestCertificate::make(QStringLiteral("rx-two"));
    return certificate;
}

// A peer that accepts TCP connections and never answers them: a TLS ClientHello sent to it
// stays unanswered. It keeps every connection until the client closes it or it is closed.
class SilentListener {
public:
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                sockets_.emplace_back(socket);
            }
        });
        return server_.listen(address, port);
    }
    std::string host() const
    {
        return server_.serverAddress().toString().toStdString() + ":" + std::to_string(server_.serverPort());
    }
    int accepted() const { return static_cast<int>(sockets_.size()); }
    // The connections that the client has not closed.
    int open() const
    {
        return static_cast<int>(std::count_if(sockets_.begin(), sockets_.end(),
            [](const auto& socket) { return socket->state() == QAbstractSocket::ConnectedState; }));
    }
    void close()
    {
        server_.close();
        for (auto& socket : sockets_)
            socket->abort();
    }

private:
    QTcpServer server_;
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};

// A state message naming channel `index`'s warnings.
inline QByteArray channelWarnings(int index, const std::string& warnings)
{
    return QByteArray::fromStdString(R"({"/channel/)" + std::to_string(index) + R"(/warnings":[)" + warnings + "]}");
}

} // namespace viruro::test

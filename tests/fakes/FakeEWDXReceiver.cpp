/*
 * Makes test certificates and runs a fake HTTPS device server. TestCertificate::make runs openssl
 * to write a self-signed EC key and certificate into a temporary folder, reads both back and
 * fingerprints the certificate. FakeEWDXReceiver serves that certificate through QSslServer:
 * accept tracks each socket in connections_, read parses buffered HTTP requests one by one, and
 * answer routes them by method and path. The subscriptions GET switches a connection to streaming,
 * after which its input is no longer parsed. Tests then push event-stream bytes through sendEvent,
 * sendRaw or flood, whose topUp keeps each socket's buffers bounded.
 */
#include "fakes/FakeEWDXReceiver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace viruro::test {

TestCertificate TestCertificate::make(const QString& commonName)
{
    // The folder and files are deleted when make returns; only the PEM bytes read before then
    // survive.
    QTemporaryDir folder;
    QString key = folder.filePath(QStringLiteral("key.pem"));
    QString cert = folder.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("30"),
            QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    // Waits up to 30000 ms; a timeout counts as failure.
    bool finished = openssl.waitForFinished(30000);
    QFile certFile(cert);
    QFile keyFile(key);
    // Short-circuit order: the files are opened only when openssl finished with exit code 0.
    if (!finished || openssl.exitCode() != 0 || !certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "openssl could not make a test certificate: " << openssl.readAll().toStdString();
        // Returns an empty certificate; the test is already marked failed but keeps running.
        return {};
    }
    TestCertificate made{certFile.readAll(), keyFile.readAll(), {}};
    made.fingerprint = QString::fromLatin1(QSslCertificate(made.certificatePem).digest(QCryptographicHash::Sha256).toHex());
    return made;
}

FakeEWDXReceiver::FakeEWDXReceiver(TestCertificate certificate) : certificate_(std::move(certificate))
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certificate_.certificatePem));
    // The key type matches the EC key that openssl was asked for.
    tls.setPrivateKey(QSslKey(certificate_.keyPem, QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Only HTTP/1.1 is offered, the one protocol the hand-written parser in read understands.
    tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    server_.setSslConfiguration(tls);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &FakeEWDXReceiver::accept);
}

FakeEWDXReceiver::~FakeEWDXReceiver()
{
    // The handlers are disconnected first so the disconnected handler neither erases entries
    // during this loop nor queues deleteLater for a socket deleted here.
    for (auto& [socket, connection] : connections_) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool FakeEWDXReceiver::listen(const QHostAddress& address, quint16 port)
{
    if (!server_.listen(address, port))
        return false;
    // Stored so host() and port() still answer after stopListening.
    address_ = server_.serverAddress();
    port_ = server_.serverPort();
    return true;
}

void FakeEWDXReceiver::stopListening()
{
    server_.close();
}

std::string FakeEWDXReceiver::host() const
{
    return address_.toString().toStdString() + ":" + std::to_string(port_);
}

std::vector<const FakeEWDXReceiver::Request*> FakeEWDXReceiver::requestsFor(
    const QByteArray& method, const QByteArray& pathPrefix) const
{
    std::vector<const Request*> found;
    // The pointers point into requests and become invalid once it grows.
    for (const Request& request : requests) {
        if (request.method == method && request.path.startsWith(pathPrefix))
            found.push_back(&request);
    }
    return found;
}

int FakeEWDXReceiver::openStreams() const
{
    int open = 0;
    for (const auto& [socket, connection] : connections_)
        open += connection.streaming && socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

void FakeEWDXReceiver::sendRaw(const QByteArray& bytes)
{
    for (auto& [socket, connection] : connections_) {
        if (connection.streaming)
            socket->write(bytes);
    }
}

void FakeEWDXReceiver::sendEvent(const QByteArray& event, const QByteArray& data)
{
    // One server-sent event: sendEvent("open", "{}") writes "event: open\ndata: {}\n\n".
    sendRaw("event: " + event + "\ndata: " + data + "\n\n");
}

void FakeEWDXReceiver::closeStreams()
{
    for (auto& [socket, connection] : connections_) {
        if (connection.streaming)
            socket->disconnectFromHost();
    }
}

void FakeEWDXReceiver::answerHeldSubscriptions()
{
    // A QPointer turns null when its socket is deleted, so held PUTs on connections that closed
    // meanwhile are dropped.
    for (const QPointer<QSslSocket>& socket : heldSubscriptions_) {
        if (socket)
            respond(socket, 200, "{}");
    }
    heldSubscriptions_.clear();
}

void FakeEWDXReceiver::flood(int count, std::function<QByteArray(int index)> piece)
{
    // Count and piece are shared by all streams; each connection keeps its own position in
    // floodNext.
    floodCount_ = count;
    floodPiece_ = std::move(piece);
    for (auto& [socket, connection] : connections_) {
        if (connection.streaming)
            topUp(socket);
    }
}

bool FakeEWDXReceiver::floodDone() const
{
    for (const auto& [socket, connection] : connections_) {
        // True when each streaming connection has written every piece and emptied its plaintext
        // buffer, and at once when none is streaming.
        if (connection.streaming && (connection.floodNext < floodCount_ || socket->bytesToWrite() > 0))
            return false;
    }
    return true;
}

void FakeEWDXReceiver::topUp(QSslSocket* socket)
{
    auto found = connections_.find(socket);
    if (found == connections_.end() || !found->second.streaming)
        return;
    // A little ahead of what the kernel took, so a reader that stops reading stops the flood.
    constexpr qint64 ahead = 256 << 10;
    while (found->second.floodNext < floodCount_ && socket->bytesToWrite() + socket->encryptedBytesToWrite() < ahead)
        socket->write(floodPiece_(found->second.floodNext++));
}

void FakeEWDXReceiver::accept()
{
    while (QTcpSocket* pending = server_.nextPendingConnection()) {
        // QSslServer queues QSslSocket objects, so the downcast holds.
        auto socket = static_cast<QSslSocket*>(pending);
        ++connections;
        connections_[socket] = Connection{};
        connect(socket, &QIODevice::readyRead, this, [this, socket] { read(socket); });
        // Encrypted bytes count toward floodSent_ only on streaming connections, and each write
        // refills the buffer through topUp, so the flood moves as fast as the kernel takes bytes.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket](qint64 written) {
            if (connections_.contains(socket) && connections_[socket].streaming)
                floodSent_ += written;
            topUp(socket);
        });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            // deleteLater defers deletion to the event loop, so the socket stays valid for
            // handlers already running.
            connections_.erase(socket);
            socket->deleteLater();
        });
    }
}

void FakeEWDXReceiver::read(QSslSocket* socket)
{
    auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    Connection& connection = found->second;
    // Bytes build up across readyRead calls, since a request may arrive in pieces.
    connection.buffer += socket->readAll();
    while (!connection.streaming) {
        // Each pass parses one request; the loop ends on incomplete data or once a request has
        // switched the connection to streaming.
        qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting on \n leaves a trailing \r, which trimmed() removes.
        QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
        Request request;
        // "GET /api/device/identity HTTP/1.1" gives method GET and that path; value() yields empty
        // bytes for a missing part.
        QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            qsizetype colon = lines[i].indexOf(':');
            // colon > 0 skips lines without a name; lower-casing lets the lookup by
            // "content-length" match whatever case the client sent.
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        // A missing or unparsable Content-Length counts as no body.
        qsizetype length = request.headers.contains("content-length") ? request.headers["content-length"].toLongLong() : 0;
        // Needs the header, the 4 bytes of "\r\n\r\n" and the body: headerEnd 100 and length 20
        // need 124 bytes, otherwise the buffer waits intact.
        if (connection.buffer.size() < headerEnd + 4 + length)
            return;
        request.body = connection.buffer.mid(headerEnd + 4, length);
        connection.buffer.remove(0, headerEnd + 4 + length);
        // Recorded before answering, so even held requests appear in requests.
        requests.push_back(request);
        answer(socket, requests.back());
    }
}

void FakeEWDXReceiver::respond(QSslSocket* socket, int status, const QByteArray& body)
{
    // The reason phrase is "OK" for 200 and "Status" otherwise.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status") + "\r\n";
    if (status != 200 && redirectTo)
        head += "Location: " + QByteArray::fromStdString(*redirectTo) + "\r\n";
    if (status == 401)
        head += "WWW-Authenticate: Basic realm=\"SSCv2\"\r\n";
    head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
}

void FakeEWDXReceiver::answer(QSslSocket* socket, const Request& request)
{
    auto json = [](const std::string& text) { return QByteArray::fromStdString(text); };
    if (request.method == "GET" && request.path == "/api/device/identity") {
        respond(socket, identityStatus, identityStatus == 200 ? json(R"({"product":")" + product + R"(","serial":"1"})") : "{}");
    } else if (request.method == "GET" && request.path == "/api/device/site") {
        std::string body = deviceName ? R"({"deviceName":")" + *deviceName + R"("})" : "{}";
        respond(socket, siteStatus, siteStatus == 200 ? json(body) : "{}");
    } else if (request.method == "GET" && request.path == "/api/ssc/state/subscriptions") {
        if (streamStatus != 200) {
            respond(socket, streamStatus, "{}");
            return;
        }
        // Marked before writing the head, so read stops parsing and sendRaw, flood and
        // closeStreams include this socket. With no Content-Length and Connection: close, the body
        // runs until the socket closes.
        connections_[socket].streaming = true;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                      "Connection: close\r\n\r\n");
        if (openPayload)
            sendEvent("open", json(*openPayload));
    } else if (request.method == "PUT" && request.path.startsWith("/api/ssc/state/subscriptions/")) {
        if (holdsSubscriptions) {
            // Kept as a QPointer so answerHeldSubscriptions skips a socket that is already gone.
            heldSubscriptions_.emplace_back(socket);
            return;
        }
        int status = 200;
        if (!subscriptionStatuses.empty()) {
            // Statuses are used in order, one per PUT, across all connections.
            status = subscriptionStatuses.front();
            subscriptionStatuses.pop_front();
        }
        respond(socket, status, "{}");
    } else {
        // Every other method and path gets 404.
        respond(socket, 404, "{}");
    }
}

} // namespace viruro::test

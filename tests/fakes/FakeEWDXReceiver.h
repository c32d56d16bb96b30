#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QString>

namespace viruro::test {

// A self-signed certificate made for one test run with the openssl program.
struct TestCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;
    // SHA-256 of the DER form, 64 lower-case hexadecimal digits.
    QString fingerprint;

    // Fails the calling test (and returns an empty certificate) when openssl fails.
    static TestCertificate make(const QString& commonName = QStringLiteral("rx-test"));
};

// A stand-in for a Sennheiser EW-DX receiver's SSCv2 interface over HTTPS on a loopback
// address: identity and site resources, the state event stream (announcing its session
// with an "open" event) and the subscription PUT. Each answer's status is scriptable, it
// serves several connections at once, records every request it reads, and can push events
// or raw bytes to the open streams.
class FakeEWDXReceiver final : public QObject {
    Q_OBJECT
public:
    explicit FakeEWDXReceiver(TestCertificate certificate);
    ~FakeEWDXReceiver() override;

    // Listens on `address` and `port` (0: a free one); false when that fails.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    // Takes no more connections; the open ones stay as they are.
    void stopListening();
    quint16 port() const { return port_; }
    // "<address>:<port>", the receiver's host as a user would type it (also while it does not
    // listen).
    std::string host() const;

    // The script. A status other than 200 is answered with an empty JSON object.
    std::string product = "EW-DX EM 2";
    std::optional<std::string> deviceName = std::string("Rack A");
    int identityStatus = 200;
    int siteStatus = 200;
    int streamStatus = 200;
    // Sent as the Location of every non-200 answer when set.
    std::optional<std::string> redirectTo;
    // Statuses of successive subscription PUTs; 200 once used up.
    std::deque<int> subscriptionStatuses;
    // Subscription PUTs are read but not answered until answerHeldSubscriptions().
    bool holdsSubscriptions = false;
    // The "open" event's payload; none sends no "open" event.
    std::optional<std::string> openPayload = std::string(R"({"sessionUUID":"5E55-10N","path":"/api/ssc/state/subscriptions/5E55-10N"})");

    struct Request {
        QByteArray method;
        QByteArray path;
        std::map<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    std::vector<Request> requests;
    int connections = 0;
    std::vector<const Request*> requestsFor(const QByteArray& method, const QByteArray& pathPrefix) const;

    // The state streams that are open now.
    int openStreams() const;
    void sendEvent(const QByteArray& event, const QByteArray& data);
    void sendRaw(const QByteArray& bytes);
    void closeStreams();
    void answerHeldSubscriptions();

    // Streams `count` pieces made by `piece` to every open stream as fast as each socket
    // takes them, keeping no more than a little in its own buffers.
    void flood(int count, std::function<QByteArray(int index)> piece);
    // The bytes of the flood that the sockets have handed to the kernel.
    qint64 floodSent() const { return floodSent_; }
    bool floodDone() const;


private:
    struct Connection {
        QByteArray buffer;
        bool streaming = false;
        int floodNext = 0;
    };

    void accept();
    void read(QSslSocket* socket);
    void answer(QSslSocket* socket, const Request& request);
    void respond(QSslSocket* socket, int status, const QByteArray& body);
    void topUp(QSslSocket* socket);

    TestCertificate certificate_;
    QSslServer server_;
    QHostAddress address_;
    quint16 port_ = 0;
    std::map<QSslSocket*, Connection> connections_;
    std::vector<QPointer<QSslSocket>> heldSubscriptions_;
    int floodCount_ = 0;
    std::function<QByteArray(int)> floodPiece_;
    qint64 floodSent_ = 0;
};

} // namespace viruro::test

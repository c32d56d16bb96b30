#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "mics/EWDXProtocol.h"
#include "mics/LineReader.h"
#include "mics/MicChannelReport.h"
#include "mics/MicReceiver.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace viruro {

class CertificatePins;

// Every interval of watching an EW-DX receiver; tests shorten them.
struct EWDXClientTiming {
    using Duration = std::chrono::milliseconds;

    // The pause between two connection attempts, whatever ended the first.
    Duration retryDelay{5000};
    // A request fails when it transfers nothing for this long, counted from its start: the
    // TCP connection and the TLS handshake together must end within it too.
    Duration requestTimeout{10000};
    // The same for the event stream, which may also stay silent this long.
    Duration streamTimeout{15000};
};

// Watches one Sennheiser EW-DX receiver through its SSCv2 interface: HTTPS with Basic
// authentication and a server-sent-event stream of state changes. Each attempt reads the
// receiver's identity (its channel count) and site (its name), opens the state stream,
// subscribes every channel when the stream announces its session, and reports every channel
// a state message touched. Whatever ends an attempt, the next one starts after the retry
// delay until the client is stopped. Main thread only.
//
// The receiver's certificate is trusted on first use and held to from then on (by the
// SHA-256 of its DER form, per host); the check runs when the TLS handshake completes,
// before any request (or its password) is sent. Redirects are never followed, and no proxy
// is used. Each response body and each event line is limited to kBodyLimit bytes.
//
// The event stream is read no faster than its lines are handled: while the subscription is
// sent, the lines after the "open" event wait, and so does the receiver once the little the
// client holds (kStreamReadBuffer and one line) is full.
class EWDXReceiverClient final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBodyLimit = 1 << 20;
    static constexpr qint64 kStreamReadBuffer = 512 << 10;

    EWDXReceiverClient(MicReceiver receiver, QString password, CertificatePins& pins, EWDXClientTiming timing = {},
        QObject* parent = nullptr);
    ~EWDXReceiverClient() override;

    // Set by the owner before start(); called on the main thread.
    std::function<void(const MicChannelReport&)> onReport;
    std::function<void(bool reachable, const std::string& displayName)> onReachabilityChange;
    // A sentence the user can act on, or nothing to clear the last one.
    std::function<void(const std::optional<std::string>&)> onProblem;
    // Whether the receiver answers at all: false once, when the first attempt ended without
    // a word from it (refused, unreachable, or no TLS handshake by the request timeout);
    // true once, when it first completes a TLS handshake.
    std::function<void(bool answered)> onAnswer;

    // Starts the connection loop; does nothing once started.
    void start();
    // Ends the loop and every request at once; no callback follows. Not started again.
    void stop();

    const MicReceiver& receiver() const { return receiver_; }
    bool isReachable() const { return isReachable_; }
    // The receiver's own name, else the label, else the host.
    std::string displayName() const;
    const EWDXProtocol::ChannelStates& states() const { return states_; }
    // The bytes of the event stream that arrived and wait to be handled.
    qint64 bufferedBytes() const;

    // The problem texts.
    static const char* const kPasswordRejected;
    static const char* const kNoSSCv2;
    static const char* const kInvalidAddress;
    static const char* const kSubscriptionRefused;
    static const char* const kCertificateChanged;
    static std::string serverError(int status);

private:
    // How an attempt ended: without a failure, with a transport failure (no message), or
    // with a sentence for the user.
    struct Ending {
        std::optional<std::string> problem;
    };

    // Everything one connection attempt knows; a new attempt starts from a new one.
    struct Attempt {
        QPointer<QNetworkReply> request;
        QPointer<QNetworkReply> stream;
        // The reply whose certificate did not match its pin.
        QNetworkReply* refusedByPin = nullptr;
        int channelCount = 2;
        bool streamAccepted = false;
        bool streamEnded = false;
        bool subscribing = false;
        LineReader lines{static_cast<std::size_t>(kBodyLimit)};
        std::string eventName = "message";
        QString sessionID;
    };

    void attempt();
    void endAttempt(const Ending& ending = {});
    // Ends the attempt's requests without a word and forgets it.
    void resetAttempt();

    // A request of `path` under "/api", or none when the host makes no valid address.
    QNetworkReply* send(const QString& path, const QByteArray& verb, const QByteArray& body, const QByteArray& accept,
        std::chrono::milliseconds timeout);
    void watchTrust(QNetworkReply* reply);
    // The failure of a finished request, if any: the status checked first, then the transport.
    std::optional<Ending> failureOf(QNetworkReply* reply) const;
    static QByteArray cappedBody(QNetworkReply* reply);

    void readIdentity();
    void identityFinished(QNetworkReply* reply);
    void siteFinished(QNetworkReply* reply);
    void openStream();
    void streamHeaders();
    void streamData();
    void streamFinished();
    // Handles the buffered stream lines in order, except while a subscription is sent.
    void pump();
    void handleLine(std::string_view line);

    void subscribe(const QByteArray& openPayload);
    void putSubscription(bool withApiPrefix);
    void subscriptionFinished(QNetworkReply* reply, bool withApiPrefix);

    void report(int channel);
    void setProblem(const std::optional<std::string>& problem);
    void answered();

    MicReceiver receiver_;
    QString password_;
    CertificatePins& pins_;
    EWDXClientTiming timing_;
    QNetworkAccessManager* manager_;

    bool started_ = false;
    bool stopped_ = false;
    QTimer retryTimer_;
    Attempt attempt_;

    // Kept across attempts
    EWDXProtocol::ChannelStates states_;
    std::optional<std::string> deviceName_;
    bool isReachable_ = false;
    bool hasAnswered_ = false;
    bool toldUnanswered_ = false;
    // The certificate last logged as not matching its pin: logged again only when it differs.
    QString loggedRefusal_;
    // An over-long event line was logged: logged again only after a state message came whole.
    bool loggedOverlongLine_ = false;
};

} // namespace viruro

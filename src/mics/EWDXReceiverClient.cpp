#include "mics/EWDXReceiverClient.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "mics/CertificatePins.h"
#include "mics/MicsLog.h"

namespace viruro {

const char* const EWDXReceiverClient::kPasswordRejected = "The password was rejected. Check 3rd Party Access in WSM.";
const char* const EWDXReceiverClient::kNoSSCv2 = "This receiver doesn't support SSCv2. Update it to firmware 4.0 or later.";
const char* const EWDXReceiverClient::kInvalidAddress = "That address isn't valid.";
const char* const EWDXReceiverClient::kSubscriptionRefused = "The receiver didn't accept Viruro Live's subscription.";
const char* const EWDXReceiverClient::kCertificateChanged =
    "The receiver's certificate has changed. Remove the receiver and add it again to trust the new one.";

namespace {

// A JSON object, or an empty one for anything else.
nlohmann::json objectIn(const QByteArray& body)
{
    nlohmann::json document = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    return document.is_object() ? document : nlohmann::json::object();
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::string_view trimmedBlanks(std::string_view text)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

std::optional<int> statusOf(QNetworkReply* reply)
{
    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

std::string problemFor(int status)
{
    if (status == 401 || status == 403)
        return EWDXReceiverClient::kPasswordRejected;
    if (status == 404)
        return EWDXReceiverClient::kNoSSCv2;
    return EWDXReceiverClient::serverError(status);
}

// Ends `reply` without a word to anyone: its signals are cut before it is aborted.
void discard(QPointer<QNetworkReply>& reply, QObject* receiver)
{
    if (!reply)
        return;
    QNetworkReply* ending = reply;
    reply = nullptr;
    ending->disconnect(receiver);
    // A reply that already failed is ending by itself; aborting it again only makes noise.
    if (ending->error() == QNetworkReply::NoError)
        ending->abort();
    ending->deleteLater();
}

} // namespace

std::string EWDXReceiverClient::serverError(int status)
{
    return "The receiver returned an error (" + std::to_string(status) + ").";
}

EWDXReceiverClient::EWDXReceiverClient(
    MicReceiver receiver, QString password, CertificatePins& pins, EWDXClientTiming timing, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)), password_(std::move(password)), pins_(pins), timing_(timing),
      manager_(new QNetworkAccessManager(this))
{
    // Receivers sit on the show's own network; the password goes to them and nowhere else.
    manager_->setProxy(QNetworkProxy::NoProxy);
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    retryTimer_.setSingleShot(true);
    retryTimer_.setTimerType(Qt::PreciseTimer);
    connect(&retryTimer_, &QTimer::timeout, this, &EWDXReceiverClient::attempt);
}

EWDXReceiverClient::~EWDXReceiverClient()
{
    stop();
}

std::string EWDXReceiverClient::displayName() const
{
    if (deviceName_)
        return *deviceName_;
    return receiver_.label.empty() ? receiver_.host : receiver_.label;
}

void EWDXReceiverClient::start()
{
    if (started_ || stopped_)
        return;
    started_ = true;
    // From the event loop, so no callback runs inside the owner's call.
    retryTimer_.start(0);
}

void EWDXReceiverClient::stop()
{
    stopped_ = true;
    retryTimer_.stop();
    resetAttempt();
}

qint64 EWDXReceiverClient::bufferedBytes() const
{
    const qint64 waiting = attempt_.stream ? attempt_.stream->bytesAvailable() : 0;
    return waiting + static_cast<qint64>(attempt_.lines.buffered());
}

void EWDXReceiverClient::resetAttempt()
{
    discard(attempt_.request, this);
    discard(attempt_.stream, this);
    attempt_ = Attempt{};
}

void EWDXReceiverClient::attempt()
{
    if (stopped_)
        return;
    resetAttempt();
    // Every attempt starts on new connections: a connection the last one left half open (a
    // TLS handshake that never ended) would otherwise take this attempt's requests too, and
    // hold them for good.
    manager_->clearConnectionCache();
    readIdentity();
}

void EWDXReceiverClient::endAttempt(const Ending& ending)
{
    resetAttempt();
    if (ending.problem)
        setProblem(ending.problem);
    if (!hasAnswered_ && !toldUnanswered_ && !stopped_) {
        toldUnanswered_ = true;
        if (onAnswer)
            onAnswer(false);
    }
    if (isReachable_ && !stopped_) {
        isReachable_ = false;
        if (onReachabilityChange)
            onReachabilityChange(false, displayName());
    }
    if (!stopped_)
        retryTimer_.start(timing_.retryDelay);
}

void EWDXReceiverClient::setProblem(const std::optional<std::string>& problem)
{
    if (!stopped_ && onProblem)
        onProblem(problem);
}

void EWDXReceiverClient::answered()
{
    if (hasAnswered_ || stopped_)
        return;
    hasAnswered_ = true;
    if (onAnswer)
        onAnswer(true);
}

QNetworkReply* EWDXReceiverClient::send(const QString& path, const QByteArray& verb, const QByteArray& body,
    const QByteArray& accept, std::chrono::milliseconds timeout)
{
    QUrl url(QStringLiteral("https://") + QString::fromStdString(receiver_.host) + QStringLiteral("/api") + path,
        QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return nullptr;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // The chain is not evaluated: receivers carry self-signed certificates. The pin,
    // checked once the handshake is done, decides instead.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    request.setSslConfiguration(tls);
    request.setRawHeader("Accept", accept);
    if (!body.isEmpty())
        request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Basic " + (QStringLiteral("api:") + password_).toUtf8().toBase64());

    QNetworkReply* reply = manager_->sendCustomRequest(request, verb, body);
    watchTrust(reply);
    // The transfer timeout does not run while a request waits for its connection: one that
    // waits behind a TLS handshake that never ends would wait for good. Until the peer first
    // shows it is there, this deadline holds as well.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    for (auto signal : {&QNetworkReply::encrypted, &QNetworkReply::metaDataChanged, &QNetworkReply::finished})
        connect(reply, signal, deadline, &QTimer::stop);
    deadline->start(timeout);
    return reply;
}

void EWDXReceiverClient::watchTrust(QNetworkReply* reply)
{
    // Runs before any request data leaves: aborting here sends nothing, not even the header
    // that carries the password.
    connect(reply, &QNetworkReply::encrypted, this, [this, reply] {
        // Whatever its certificate, something that speaks TLS answers at that address.
        answered();
        QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        QString host = reply->url().host();
        if (peer.isNull()) {
            reply->abort();
            return;
        }
        QString fingerprint = QString::fromLatin1(peer.digest(QCryptographicHash::Sha256).toHex());
        std::optional<QString> pinned = pins_.pin(host);
        if (!pinned) {
            pins_.setPin(host, fingerprint);
            return;
        }
        if (*pinned == fingerprint) {
            loggedRefusal_.clear();
            return;
        }
        // Every attempt meets it again: once in the log is enough.
        if (fingerprint != loggedRefusal_) {
            qCWarning(micsLog) << "EW-DX receiver" << host << "presented a certificate that does not match its pin";
            loggedRefusal_ = fingerprint;
        }
        attempt_.refusedByPin = reply;
        reply->abort();
    });
}

std::optional<EWDXReceiverClient::Ending> EWDXReceiverClient::failureOf(QNetworkReply* reply) const
{
    if (reply == attempt_.refusedByPin)
        return Ending{kCertificateChanged};
    if (auto status = statusOf(reply); status && !isSuccess(*status))
        return Ending{problemFor(*status)};
    if (reply->error() != QNetworkReply::NoError)
        return Ending{};
    return std::nullopt;
}

QByteArray EWDXReceiverClient::cappedBody(QNetworkReply* reply)
{
    return reply->read(kBodyLimit);
}

void EWDXReceiverClient::readIdentity()
{
    attempt_.request = send(QStringLiteral("/device/identity"), "GET", {}, "application/json", timing_.requestTimeout);
    if (!attempt_.request) {
        endAttempt(Ending{kInvalidAddress});
        return;
    }
    QNetworkReply* reply = attempt_.request;
    auto limit = [reply](qint64 received, qint64) {
        if (received > kBodyLimit)
            reply->abort();
    };
    connect(reply, &QNetworkReply::downloadProgress, this, limit);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { identityFinished(reply); });
}

void EWDXReceiverClient::identityFinished(QNetworkReply* reply)
{
    attempt_.request = nullptr;
    reply->deleteLater();
    if (auto failure = failureOf(reply)) {
        endAttempt(*failure);
        return;
    }
    attempt_.channelCount = EWDXProtocol::channelCount(stringMember(objectIn(cappedBody(reply)), "product").value_or(""));

    attempt_.request = send(QStringLiteral("/device/site"), "GET", {}, "application/json", timing_.requestTimeout);
    QNetworkReply* site = attempt_.request;
    connect(site, &QNetworkReply::downloadProgress, this, [site](qint64 received, qint64) {
        if (received > kBodyLimit)
            site->abort();
    });
    connect(site, &QNetworkReply::finished, this, [this, site] { siteFinished(site); });
}

void EWDXReceiverClient::siteFinished(QNetworkReply* reply)
{
    attempt_.request = nullptr;
    reply->deleteLater();
    // The site only gives the receiver's name: without it the attempt goes on.
    if (!failureOf(reply)) {
        auto name = stringMember(objectIn(cappedBody(reply)), "deviceName");
        if (name && !name->empty())
            deviceName_ = name;
    }
    setProblem(std::nullopt);
    if (stopped_)
        return;
    openStream();
}

void EWDXReceiverClient::openStream()
{
    attempt_.stream = send(QStringLiteral("/ssc/state/subscriptions"), "GET", {}, "text/event-stream", timing_.streamTimeout);
    QNetworkReply* reply = attempt_.stream;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (!attempt_.streamAccepted && received > kBodyLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &EWDXReceiverClient::streamHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &EWDXReceiverClient::streamData);
    connect(reply, &QNetworkReply::finished, this, &EWDXReceiverClient::streamFinished);
}

void EWDXReceiverClient::streamHeaders()
{
    if (!attempt_.stream || attempt_.streamAccepted)
        return;
    // A refusal is judged once its (short) answer has ended: ending it early leaves the
    // HTTP stack reporting two errors for one reply.
    auto status = statusOf(attempt_.stream);
    if (!status || !isSuccess(*status))
        return;
    attempt_.streamAccepted = true;
    // Only once the answer has begun does the limit reach the HTTP stack's reader; set
    // before, it is lost and the reply buffers whatever the receiver sends.
    attempt_.stream->setReadBufferSize(kStreamReadBuffer);
    if (!isReachable_) {
        isReachable_ = true;
        if (onReachabilityChange)
            onReachabilityChange(true, displayName());
    }
}

void EWDXReceiverClient::streamData()
{
    streamHeaders();
    if (attempt_.streamAccepted)
        pump();
}

void EWDXReceiverClient::streamFinished()
{
    if (!attempt_.stream)
        return;
    QNetworkReply* reply = attempt_.stream;
    streamHeaders();
    if (!attempt_.streamAccepted || reply->error() != QNetworkReply::NoError) {
        endAttempt(failureOf(reply).value_or(Ending{}));
        return;
    }
    attempt_.streamEnded = true;
    pump();
}

void EWDXReceiverClient::pump()
{
    QNetworkReply* const stream = attempt_.stream;
    LineReader& lines = attempt_.lines;
    while (stream != nullptr && attempt_.stream == stream && !attempt_.subscribing) {
        if (std::optional<std::string_view> line = lines.next()) {
            // Handling the line may end the attempt, and the reader with it.
            handleLine(std::string(*line));
            continue;
        }
        if (lines.overflowed()) {
            // A receiver that does it once does it on every attempt: once in the log is
            // enough until it has sent a state message whole.
            if (!loggedOverlongLine_) {
                qCWarning(micsLog) << "EW-DX receiver" << QString::fromStdString(receiver_.host)
                                   << "sent an event line longer than" << kBodyLimit << "bytes";
                loggedOverlongLine_ = true;
            }
            endAttempt();
            return;
        }
        if (const qint64 waiting = stream->bytesAvailable(); waiting > 0) {
            // Reading more than is there would make a buffer of the full size each time.
            const QByteArray bytes = stream->read(std::min(waiting, static_cast<qint64>(lines.room())));
            if (lines.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) == 0) {
                endAttempt(); // not reached: without a line to take, the reader has room
                return;
            }
            continue;
        }
        if (!attempt_.streamEnded)
            return;
        if (!lines.finished()) {
            lines.finish();
            continue;
        }
        endAttempt();
        return;
    }
}

void EWDXReceiverClient::handleLine(std::string_view line)
{
    if (line.starts_with("event:")) {
        attempt_.eventName = std::string(trimmedBlanks(line.substr(6)));
        return;
    }
    if (!line.starts_with("data:"))
        return;
    std::string_view payload = trimmedBlanks(line.substr(5));
    if (attempt_.eventName == "open") {
        attempt_.eventName = "message";
        subscribe(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
        return;
    }
    if (attempt_.eventName == "close") {
        endAttempt();
        return;
    }
    attempt_.eventName = "message";
    loggedOverlongLine_ = false;
    QNetworkReply* stream = attempt_.stream;
    for (int channel : EWDXProtocol::apply(payload, states_)) {
        if (attempt_.stream != stream)
            return; // a report ended the attempt or the client
        report(channel);
    }
}

void EWDXReceiverClient::subscribe(const QByteArray& openPayload)
{
    auto session = stringMember(objectIn(openPayload), "sessionUUID");
    // The identifier becomes one segment of the subscription's path; a dot segment would
    // climb out of it.
    if (!session || session->empty() || *session == "." || *session == "..")
        return;
    attempt_.sessionID = QString::fromStdString(*session);
    attempt_.subscribing = true;
    putSubscription(false);
}

void EWDXReceiverClient::putSubscription(bool withApiPrefix)
{
    nlohmann::json paths = nlohmann::json::array();
    for (int channel = 0; channel < attempt_.channelCount; ++channel) {
        for (const std::string& path : EWDXProtocol::subscriptionPaths(channel))
            paths.push_back(withApiPrefix ? "/api" + path : path);
    }
    QByteArray body = QByteArray::fromStdString(paths.dump());
    // The session identifier comes from the receiver: it stays one path segment.
    QString path = QStringLiteral("/ssc/state/subscriptions/")
        + QString::fromLatin1(QUrl::toPercentEncoding(attempt_.sessionID)) + QStringLiteral("/add");
    attempt_.request = send(path, "PUT", body, "application/json", timing_.requestTimeout);
    if (!attempt_.request) {
        if (withApiPrefix)
            endAttempt(Ending{kSubscriptionRefused});
        else
            putSubscription(true);
        return;
    }
    QNetworkReply* reply = attempt_.request;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kBodyLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, withApiPrefix] { subscriptionFinished(reply, withApiPrefix); });
}

void EWDXReceiverClient::subscriptionFinished(QNetworkReply* reply, bool withApiPrefix)
{
    attempt_.request = nullptr;
    reply->deleteLater();
    auto status = statusOf(reply);
    if (reply == attempt_.refusedByPin) {
        endAttempt(Ending{kCertificateChanged});
        return;
    }
    if (!status) {
        endAttempt(); // a transport failure
        return;
    }
    if (isSuccess(*status)) {
        attempt_.subscribing = false;
        pump();
        return;
    }
    if (withApiPrefix)
        endAttempt(Ending{kSubscriptionRefused});
    else
        putSubscription(true);
}

void EWDXReceiverClient::report(int channel)
{
    auto it = states_.find(channel);
    if (it == states_.end() || !onReport)
        return;
    const EWDXProtocol::ChannelState& state = it->second;
    std::string number = std::to_string(channel + 1);
    onReport(MicChannelReport{MicChannelReport::channelKey(receiver_.id, channel + 1),
        state.name.value_or(displayName() + " " + number), state.hasSignal(), state.lowSignal(), state.lowBattery()});
}

} // namespace viruro

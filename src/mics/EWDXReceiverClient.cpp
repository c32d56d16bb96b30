#include "mics/EWDXReceiverClient.h"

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
    discard(request_, this);
    discard(stream_, this);
    subscribing_ = false;
}

void EWDXReceiverClient::attempt()
{
    if (stopped_)
        return;
    refusedByPin_ = nullptr;
    channelCount_ = 2;
    streamAccepted_ = false;
    streamEnded_ = false;
    subscribing_ = false;
    buffer_.clear();
    lineStart_ = 0;
    skipLineFeed_ = false;
    eventName_ = "message";
    readIdentity();
}

void EWDXReceiverClient::endAttempt(Ending ending)
{
    discard(request_, this);
    discard(stream_, this);
    subscribing_ = false;
    if (ending.problem)
        setProblem(ending.problem);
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
    return reply;
}

void EWDXReceiverClient::watchTrust(QNetworkReply* reply)
{
    // Runs before any request data leaves: aborting here sends nothing, not even the header
    // that carries the password.
    connect(reply, &QNetworkReply::encrypted, this, [this, reply] {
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
        if (*pinned != fingerprint) {
            qCWarning(micsLog) << "EW-DX receiver" << host << "presented a certificate that does not match its pin";
            refusedByPin_ = reply;
            reply->abort();
        }
    });
}

std::optional<EWDXReceiverClient::Ending> EWDXReceiverClient::failureOf(QNetworkReply* reply) const
{
    if (reply == refusedByPin_)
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
    request_ = send(QStringLiteral("/device/identity"), "GET", {}, "application/json", timing_.requestTimeout);
    if (!request_) {
        endAttempt(Ending{kInvalidAddress});
        return;
    }
    QNetworkReply* reply = request_;
    auto limit = [reply](qint64 received, qint64) {
        if (received > kBodyLimit)
            reply->abort();
    };
    connect(reply, &QNetworkReply::downloadProgress, this, limit);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { identityFinished(reply); });
}

void EWDXReceiverClient::identityFinished(QNetworkReply* reply)
{
    request_ = nullptr;
    reply->deleteLater();
    if (auto failure = failureOf(reply)) {
        endAttempt(*failure);
        return;
    }
    channelCount_ = EWDXProtocol::channelCount(stringMember(objectIn(cappedBody(reply)), "product").value_or(""));

    request_ = send(QStringLiteral("/device/site"), "GET", {}, "application/json", timing_.requestTimeout);
    QNetworkReply* site = request_;
    connect(site, &QNetworkReply::downloadProgress, this, [site](qint64 received, qint64) {
        if (received > kBodyLimit)
            site->abort();
    });
    connect(site, &QNetworkReply::finished, this, [this, site] { siteFinished(site); });
}

void EWDXReceiverClient::siteFinished(QNetworkReply* reply)
{
    request_ = nullptr;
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
    stream_ = send(QStringLiteral("/ssc/state/subscriptions"), "GET", {}, "text/event-stream", timing_.streamTimeout);
    QNetworkReply* reply = stream_;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (!streamAccepted_ && received > kBodyLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &EWDXReceiverClient::streamHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &EWDXReceiverClient::streamData);
    connect(reply, &QNetworkReply::finished, this, &EWDXReceiverClient::streamFinished);
}

void EWDXReceiverClient::streamHeaders()
{
    if (!stream_ || streamAccepted_)
        return;
    // A refusal is judged once its (short) answer has ended: ending it early leaves the
    // HTTP stack reporting two errors for one reply.
    auto status = statusOf(stream_);
    if (!status || !isSuccess(*status))
        return;
    streamAccepted_ = true;
    if (!isReachable_) {
        isReachable_ = true;
        if (onReachabilityChange)
            onReachabilityChange(true, displayName());
    }
}

void EWDXReceiverClient::streamData()
{
    streamHeaders();
    if (!stream_ || !streamAccepted_)
        return;
    buffer_ += stream_->readAll();
    pump();
}

void EWDXReceiverClient::streamFinished()
{
    if (!stream_)
        return;
    QNetworkReply* reply = stream_;
    streamHeaders();
    if (!streamAccepted_ || reply->error() != QNetworkReply::NoError) {
        endAttempt(failureOf(reply).value_or(Ending{}));
        return;
    }
    buffer_ += reply->readAll();
    streamEnded_ = true;
    pump();
}

void EWDXReceiverClient::pump()
{
    QNetworkReply* stream = stream_;
    while (stream_ == stream && stream && !subscribing_) {
        if (skipLineFeed_ && lineStart_ < buffer_.size()) {
            skipLineFeed_ = false;
            if (buffer_[lineStart_] == '\n') {
                ++lineStart_;
                continue;
            }
        }
        qsizetype end = lineStart_;
        while (end < buffer_.size() && buffer_[end] != '\n' && buffer_[end] != '\r')
            ++end;
        if (end - lineStart_ > kBodyLimit) {
            qCWarning(micsLog) << "EW-DX receiver" << QString::fromStdString(receiver_.host)
                               << "sent an event line longer than" << kBodyLimit << "bytes";
            endAttempt();
            return;
        }
        if (end == buffer_.size()) {
            if (!streamEnded_)
                break;
            // The stream's last line may end without a line ending.
            if (end > lineStart_) {
                std::string last(buffer_.constData() + lineStart_, static_cast<std::size_t>(end - lineStart_));
                lineStart_ = end;
                handleLine(last);
                continue;
            }
            endAttempt();
            return;
        }
        std::string line(buffer_.constData() + lineStart_, static_cast<std::size_t>(end - lineStart_));
        skipLineFeed_ = buffer_[end] == '\r';
        lineStart_ = end + 1;
        handleLine(line);
    }
    if (stream_ == stream && lineStart_ > 0) {
        buffer_.remove(0, lineStart_);
        lineStart_ = 0;
    }
}

void EWDXReceiverClient::handleLine(std::string_view line)
{
    if (line.starts_with("event:")) {
        eventName_ = std::string(trimmedBlanks(line.substr(6)));
        return;
    }
    if (!line.starts_with("data:"))
        return;
    std::string_view payload = trimmedBlanks(line.substr(5));
    if (eventName_ == "open") {
        eventName_ = "message";
        subscribe(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
        return;
    }
    if (eventName_ == "close") {
        endAttempt();
        return;
    }
    eventName_ = "message";
    QNetworkReply* stream = stream_;
    for (int channel : EWDXProtocol::apply(payload, states_)) {
        if (stream_ != stream)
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
    sessionID_ = QString::fromStdString(*session);
    subscribing_ = true;
    putSubscription(false);
}

void EWDXReceiverClient::putSubscription(bool withApiPrefix)
{
    nlohmann::json paths = nlohmann::json::array();
    for (int channel = 0; channel < channelCount_; ++channel) {
        for (const std::string& path : EWDXProtocol::subscriptionPaths(channel))
            paths.push_back(withApiPrefix ? "/api" + path : path);
    }
    QByteArray body = QByteArray::fromStdString(paths.dump());
    // The session identifier comes from the receiver: it stays one path segment.
    QString path = QStringLiteral("/ssc/state/subscriptions/")
        + QString::fromLatin1(QUrl::toPercentEncoding(sessionID_)) + QStringLiteral("/add");
    request_ = send(path, "PUT", body, "application/json", timing_.requestTimeout);
    if (!request_) {
        if (withApiPrefix)
            endAttempt(Ending{kSubscriptionRefused});
        else
            putSubscription(true);
        return;
    }
    QNetworkReply* reply = request_;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kBodyLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, withApiPrefix] { subscriptionFinished(reply, withApiPrefix); });
}

void EWDXReceiverClient::subscriptionFinished(QNetworkReply* reply, bool withApiPrefix)
{
    request_ = nullptr;
    reply->deleteLater();
    auto status = statusOf(reply);
    if (reply == refusedByPin_) {
        endAttempt(Ending{kCertificateChanged});
        return;
    }
    if (!status) {
        endAttempt(); // a transport failure
        return;
    }
    if (isSuccess(*status)) {
        subscribing_ = false;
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

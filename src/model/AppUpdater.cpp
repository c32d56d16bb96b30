/*
 * Checks an appcast feed over HTTP or HTTPS for a version newer than the running one. The
 * constructor enables everything only for a usable feed address. It reads the stored
 * automatic-check choice and queues a first step that publishes canCheckForUpdates and, when
 * automatic, starts a check. pending_ holds the one reply in flight: startCheck sets it and clears
 * the flag, and finishCheck clears it, parses the body with evaluateFeed and restores the flag. A
 * single-shot timer re-arms itself after each automatic attempt.
 */
#include "model/AppUpdater.h"

#include <algorithm>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QXmlStreamReader>

#include "platform/SettingsFile.h"
#include "platform/SettingsValue.h"

namespace viruro {

namespace {

// Given to setTransferTimeout, so a transfer idle for 30 s is cancelled; finishCheck reports that
// cancellation as a feed that did not answer in time.
constexpr int kTransferTimeoutMs = 30'000;

// The version an appcast item offers: the human-readable version when present, else the
// build version, whether written as an attribute of its enclosure or as an element.
struct FeedItem {
    QString shortVersion;
    QString version;
    QUrl link;

    // With shortVersion "2.1" and version "412" this gives "2.1"; with an empty shortVersion it
    // gives "412".
    QString offered() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

// Matches on the local name only, so prefixed forms of these attributes count too; other
// attributes are ignored and a repeated attribute overwrites the earlier one.
void takeVersionAttributes(const QXmlStreamAttributes& attributes, FeedItem& item)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == u"shortVersionString") {
            item.shortVersion = attribute.value().toString().trimmed();
        } else if (attribute.name() == u"version") {
            item.version = attribute.value().toString().trimmed();
        }
    }
}

} // namespace

QString UpdateCheckResult::message() const
{
    // Kind::failed breaks out to the error message below, as does any value outside the three
    // listed.
    switch (kind) {
    case Kind::upToDate:
        return QStringLiteral("Viruro Live is up to date.");
    case Kind::updateAvailable:
        return QStringLiteral("Viruro Live %1 is available.").arg(version);
    case Kind::failed:
        break;
    }
    return QStringLiteral("The update check failed: %1").arg(error);
}

AppUpdater::AppUpdater(bool enabled, QString feedAddress, std::shared_ptr<SettingsFile> preferences,
    QString currentVersion, QObject* parent)
    : QObject(parent),
      isAvailable_(enabled && feedIsConfigured(feedAddress)),
      feed_(isAvailable_ ? QUrl(feedAddress) : QUrl()),
      currentVersion_(std::move(currentVersion)),
      preferences_(std::move(preferences))
{
    // When unavailable, feed_ is empty, no network manager exists and the timer is never started.
    if (!isAvailable_) {
        return;
    }
    if (preferences_) {
        if (auto stored = preferences_->value(QString::fromLatin1(kAutomaticCheckKey))) {
            // A missing key keeps the member's initial value; a stored value that is not a boolean
            // reads as false.
            checksAutomatically_ = stored->asBoolean().value_or(false);
        }
    }
    network_ = new QNetworkAccessManager(this);
    automaticTimer_.setTimerType(Qt::CoarseTimer);
    automaticTimer_.setSingleShot(true);
    connect(&automaticTimer_, &QTimer::timeout, this, [this] {
        // A check already in flight is not replaced; the timer is re-armed either way, and since
        // it is single-shot it is inactive here, so scheduleAutomaticCheck restarts it.
        if (pending_ == nullptr) {
            startCheck(false);
        }
        scheduleAutomaticCheck();
    });
    // The flag is published from the main loop, not during creation, as the check machinery
    // reports it once it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            setCanCheckForUpdates(pending_ == nullptr);
            if (checksAutomatically_ && pending_ == nullptr) {
                startCheck(false);
            }
            scheduleAutomaticCheck();
        },
        Qt::QueuedConnection);
}

AppUpdater::~AppUpdater()
{
    if (pending_ != nullptr) {
        // Stops the request still in flight when the updater goes away.
        pending_->abort();
    }
}

QString AppUpdater::buildFeedAddress()
{
    return QStringLiteral(VIRURO_UPDATE_FEED_URL);
}

QString AppUpdater::buildVersion()
{
    return QStringLiteral(VIRURO_VERSION);
}

bool AppUpdater::feedIsConfigured(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral(VIRURO_UPDATE_FEED_PLACEHOLDER)) {
        return false;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http"));
}

bool AppUpdater::checksAutomatically() const
{
    return isAvailable_ && checksAutomatically_;
}

void AppUpdater::setChecksAutomatically(bool value)
{
    if (!isAvailable_) {
        return;
    }
    checksAutomatically_ = value;
    if (preferences_) {
        preferences_->setValue(QString::fromLatin1(kAutomaticCheckKey), SettingsValue::boolean(value));
    }
    scheduleAutomaticCheck();
}

void AppUpdater::checkForUpdates()
{
    // Ignored while a check is pending, so a user request never replaces an automatic one.
    if (canCheckForUpdates_) {
        startCheck(true);
    }
}

void AppUpdater::scheduleAutomaticCheck()
{
    if (checksAutomatically_) {
        // Started only when inactive, so repeated calls do not push back a countdown already
        // running.
        if (!automaticTimer_.isActive()) {
            automaticTimer_.start(kAutomaticCheckIntervalMs);
        }
    } else {
        automaticTimer_.stop();
    }
}

void AppUpdater::startCheck(bool userInitiated)
{
    QNetworkRequest request(feed_);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    pending_ = network_->get(request);
    pendingIsUserInitiated_ = userInitiated;
    QNetworkReply* reply = pending_;
    // The handler lives on the reply itself and aborts it once more than kMaximumFeedBytes has
    // arrived; the abort surfaces in finishCheck as a cancellation.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaximumFeedBytes) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply); });
    setCanCheckForUpdates(false);
}

void AppUpdater::finishCheck(QNetworkReply* reply)
{
    reply->deleteLater();
    // A reply that is no longer the pending one is only disposed of.
    if (reply != pending_) {
        return;
    }
    pending_ = nullptr;
    UpdateCheckResult result;
    if (reply->error() != QNetworkReply::NoError) {
        // Both the size abort and the transfer timeout end as a cancellation, so they share one
        // message.
        result.error = reply->bytesAvailable() > kMaximumFeedBytes || reply->error() == QNetworkReply::OperationCanceledError
            ? QStringLiteral("the update feed is too large or did not answer in time.")
            : reply->errorString();
    } else {
        // Reading one byte past the limit lets evaluateFeed tell an oversized body from one of
        // exactly the limit.
        result = evaluateFeed(reply->read(kMaximumFeedBytes + 1), currentVersion_);
    }
    setCanCheckForUpdates(true);
    // A user-started check reports every outcome; an automatic one speaks only when an update is
    // found, so its failures stay silent.
    if (pendingIsUserInitiated_) {
        emit checkFinished(result);
    } else if (result.kind == UpdateCheckResult::Kind::updateAvailable) {
        emit updateFound(result);
    }
}

void AppUpdater::setCanCheckForUpdates(bool value)
{
    if (canCheckForUpdates_ != value) {
        canCheckForUpdates_ = value;
        emit canCheckForUpdatesChanged();
    }
}

int AppUpdater::compareVersions(const QString& left, const QString& right)
{
    // Each dot-separated part counts by its leading digits, a missing part counts as 0 and values
    // cap at 10^12. "1.10" against "1.9" gives 1 (10 > 9), "2.0" against "2" gives 0, and "1.2b"
    // reads as 1.2.
    const QStringList a = left.trimmed().split(u'.');
    const QStringList b = right.trimmed().split(u'.');
    const auto part = [](const QStringList& parts, qsizetype index) -> qint64 {
        if (index >= parts.size()) {
            return 0;
        }
        qint64 value = 0;
        for (QChar c : parts[index]) {
            if (c < u'0' || c > u'9') {
                break;
            }
            value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), 1'000'000'000'000LL);
        }
        return value;
    };
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = part(a, i);
        const qint64 y = part(b, i);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

UpdateCheckResult AppUpdater::evaluateFeed(const QByteArray& feed, const QString& currentVersion)
{
    UpdateCheckResult result;
    if (feed.size() > kMaximumFeedBytes) {
        result.error = QStringLiteral("the update feed is too large.");
        return result;
    }
    QXmlStreamReader reader(feed);
    bool sawChannel = false;
    std::optional<FeedItem> item;
    std::optional<FeedItem> newest;
    // Version and link elements count only between an item's start and end; a new item start
    // discards one left unfinished.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == u"channel") {
                sawChannel = true;
            } else if (name == u"item") {
                item = FeedItem{};
            } else if (item && name == u"enclosure") {
                takeVersionAttributes(reader.attributes(), *item);
            } else if (item && name == u"shortVersionString") {
                item->shortVersion = reader.readElementText().trimmed();
            } else if (item && name == u"version") {
                item->version = reader.readElementText().trimmed();
            } else if (item && name == u"link" && reader.namespaceUri().isEmpty()) {
                const QUrl link(reader.readElementText().trimmed(), QUrl::StrictMode);
                if (link.isValid() && (link.scheme() == u"https" || link.scheme() == u"http")) {
                    item->link = link;
                }
            }
        } else if (reader.isEndElement() && reader.name() == u"item" && item) {
            // Items offering no version are skipped, and among equal versions the earlier item is
            // kept.
            if (!item->offered().isEmpty()
                && (!newest || compareVersions(item->offered(), newest->offered()) > 0)) {
                newest = item;
            }
            item.reset();
        }
    }
    // An XML error anywhere, or a document with no channel, fails the whole check even if items
    // were read before it.
    if (reader.hasError() || !sawChannel) {
        result.error = QStringLiteral("the update feed could not be read.");
        return result;
    }
    // An offered version equal to or older than the running one reads as up to date, as does a
    // feed with no usable item.
    if (newest && compareVersions(newest->offered(), currentVersion) > 0) {
        result.kind = UpdateCheckResult::Kind::updateAvailable;
        result.version = newest->offered();
        result.releasePage = newest->link;
    } else {
        result.kind = UpdateCheckResult::Kind::upToDate;
    }
    return result;
}

} // namespace viruro

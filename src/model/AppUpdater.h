#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace viruro {

class SettingsFile;

// What one look at the update feed found.
struct UpdateCheckResult {
    enum class Kind { upToDate, updateAvailable, failed };

    Kind kind = Kind::failed;
    // The newest version the feed offers (updateAvailable only).
    QString version;
    // Its release page, when the feed names one; nothing is ever downloaded from it.
    QUrl releasePage;
    // Why the check failed (failed only).
    QString error;

    // The sentence a window shows for the result.
    QString message() const;

    bool operator==(const UpdateCheckResult&) const = default;
};

// The program's update checker. It looks at the update feed (an appcast: RSS items whose
// enclosure or item carries a version) and tells whether a newer version than this one is
// offered; it never downloads or runs anything. Updates are available only in live mode
// with a real feed address: the placeholder address that the build carries until a real
// feed is set keeps them unavailable for good. Main thread only.
class AppUpdater final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // The key under which the automatic-check preference is kept.
    static constexpr const char* kAutomaticCheckKey = "checksForUpdatesAutomatically";
    static constexpr int kAutomaticCheckIntervalMs = 24 * 60 * 60 * 1000;
    // A feed larger than this is not an appcast.
    static constexpr qint64 kMaximumFeedBytes = 1 << 20;

    // `enabled` is true in live mode only. `preferences` keeps the automatic-check
    // preference across launches (none: kept in memory for the run). `currentVersion` is
    // compared with the feed's versions.
    explicit AppUpdater(bool enabled, QString feedAddress = buildFeedAddress(),
        std::shared_ptr<SettingsFile> preferences = nullptr, QString currentVersion = buildVersion(),
        QObject* parent = nullptr);
    ~AppUpdater() override;

    // The feed address and the version this program was built with.
    static QString buildFeedAddress();
    static QString buildVersion();
    // A non-empty http(s) address that is not the build's placeholder.
    static bool feedIsConfigured(const QString& address);

    // Whether the checker runs at all; fixed at creation.
    bool isAvailable() const { return isAvailable_; }
    // A check the user asks for can start now: available, and no check is under way.
    // False from creation until the next main-loop turn, and for good when unavailable.
    bool canCheckForUpdates() const { return canCheckForUpdates_; }

    // Whether the feed is looked at by itself at start and once a day. False and
    // unchangeable when unavailable.
    bool checksAutomatically() const;
    void setChecksAutomatically(bool value);

    // Starts a check the user asked for; its result arrives as checkFinished. Does nothing
    // when no check can start.
    void checkForUpdates();

    // Compares dotted version numbers ("1.10" > "1.9"); a missing part counts as 0 and the
    // non-numeric tail of a part is ignored.
    static int compareVersions(const QString& left, const QString& right);
    // The newest offered version greater than `currentVersion`, or up to date; failed when
    // the text is not a feed.
    static UpdateCheckResult evaluateFeed(const QByteArray& feed, const QString& currentVersion);

signals:
    void canCheckForUpdatesChanged();
    // The result of a check the user asked for.
    void checkFinished(const viruro::UpdateCheckResult& result);
    // An automatic check found a newer version.
    void updateFound(const viruro::UpdateCheckResult& result);

private:
    void startCheck(bool userInitiated);
    void finishCheck(QNetworkReply* reply);
    void scheduleAutomaticCheck();
    void setCanCheckForUpdates(bool value);

    const bool isAvailable_;
    const QUrl feed_;
    const QString currentVersion_;
    std::shared_ptr<SettingsFile> preferences_;
    bool checksAutomatically_ = false;
    bool canCheckForUpdates_ = false;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* pending_ = nullptr;
    bool pendingIsUserInitiated_ = false;
    QTimer automaticTimer_;
};

} // namespace viruro

Q_DECLARE_METATYPE(viruro::UpdateCheckResult)

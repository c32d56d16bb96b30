/*
 * Tests the updater against a small loopback HTTP server that answers every request with one fixed
 * RSS feed. FeedServer counts the requests it answers, so a test can show that an updater which is
 * switched off or has no usable address never touches the network. appcast wraps item fragments in
 * the feed's envelope. The static helpers for address checking, feed evaluation and version
 * comparison are called directly. The instance tests drive the updater through its signals and the
 * event loop, which must turn once before any check can start.
 */
#include <memory>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "EventLoopWait.h"

#include "model/AppUpdater.h"
#include "platform/SettingsFile.h"

using namespace viruro;

namespace {

// Serves one fixed HTTP answer to every request on loopback.
class FeedServer : public QObject {
public:
    explicit FeedServer(QByteArray body) : body_(std::move(body))
    {
        // listen() without a port lets the system choose a free one; address() reads that port
        // back.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the loop drains
            // them all.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Using the socket as the context object ties the handler's life to the socket.
                // Bytes are gathered until the blank line that ends the headers, so a request that
                // arrives over several reads is counted and answered once.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n")) {
                        return;
                    }
                    ++requests;
                    request_.clear();
                    // Content-Length is the body's size, so the client knows where the body ends;
                    // the socket is then closed after this single answer.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: "
                        + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(server_.serverPort()); }

    // Read by the tests to tell whether the updater fetched the feed at all.
    int requests = 0;

private:
    QTcpServer server_;
    QByteArray body_;
    QByteArray request_;
};

// Puts the given item elements inside an RSS 2.0 channel that declares the namespace used by the
// version elements and attributes.
QByteArray appcast(const QByteArray& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><title>Viruro Live</title>"
        + items + "</channel></rss>";
}

} // namespace

// Rejected inputs: an empty string, whitespace only, the placeholder host under the reserved
// .invalid domain, a file URL and text that is not a URL. Only the https address on an ordinary
// host passes.
TEST(AppUpdater, FeedIsConfiguredOnlyForARealAddress)
{
    EXPECT_FALSE(AppUpdater::feedIsConfigured(QString()));
    EXPECT_FALSE(AppUpdater::feedIsConfigured(QStringLiteral("   ")));
    EXPECT_FALSE(AppUpdater::feedIsConfigured(QStringLiteral("https://example.invalid/viruro-live/appcast.xml")));
    EXPECT_FALSE(AppUpdater::feedIsConfigured(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(AppUpdater::feedIsConfigured(QStringLiteral("not a url")));
    EXPECT_TRUE(AppUpdater::feedIsConfigured(QStringLiteral("https://updates.example.com/appcast.xml")));
    // The build carries the placeholder unless a feed is configured.
    EXPECT_FALSE(AppUpdater::feedIsConfigured(AppUpdater::buildFeedAddress()));
}

TEST(AppUpdater, UnavailableUpdaterNeverChecks)
{
    FeedServer server(appcast("<item><enclosure sparkle:version=\"9.0\"/></item>"));
    // There are two ways to be unavailable: switched off with a working address, or switched on
    // with the build's placeholder address. Either way the updater must refuse to check and refuse
    // to turn on automatic checks.
    for (auto [enabled, address] : {std::pair{false, server.address()}, std::pair{true, AppUpdater::buildFeedAddress()}}) {
        AppUpdater updater(enabled, address);
        // Lets one event-loop turn pass, in case availability or a start-up check is queued.
        QCoreApplication::processEvents();
        EXPECT_FALSE(updater.isAvailable());
        EXPECT_FALSE(updater.canCheckForUpdates());
        EXPECT_FALSE(updater.checksAutomatically());
        updater.setChecksAutomatically(true);
        EXPECT_FALSE(updater.checksAutomatically());
        updater.checkForUpdates();
        // Gives any stray request time to reach the server before the count is read.
        QTest::qWait(50);
    }
    EXPECT_EQ(server.requests, 0);
}

TEST(AppUpdater, UserCheckReportsTheNewestOfferedVersion)
{
    // Three offers are compared with installed 1.9.5. 1.2 and 0.9 are older. 1.10 is newer because
    // 10 > 9 numerically, even though it sorts before 1.9.5 as text. Its version comes from the
    // shortVersionString element, and its release page comes from its item's link.
    FeedServer server(appcast("<item><link>https://viruro.example/1.2</link>"
                              "<enclosure url=\"https://viruro.example/1.2.tar\" sparkle:version=\"1.2\"/></item>"
                              "<item><link>https://viruro.example/1.10</link>"
                              "<sparkle:shortVersionString>1.10</sparkle:shortVersionString></item>"
                              "<item><enclosure sparkle:version=\"0.9\"/></item>"));
    AppUpdater updater(true, server.address(), nullptr, QStringLiteral("1.9.5"));
    EXPECT_TRUE(updater.isAvailable());
    EXPECT_FALSE(updater.canCheckForUpdates()); // only after a main-loop turn
    QSignalSpy canCheck(&updater, &AppUpdater::canCheckForUpdatesChanged);
    // Checking becomes possible only once the event loop has turned, which is signalled here.
    ASSERT_TRUE(canCheck.wait(test::patienceMilliseconds));
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_EQ(server.requests, 0) << "no automatic check unless the preference is on";

    QSignalSpy finished(&updater, &AppUpdater::checkFinished);
    updater.checkForUpdates();
    // A check in flight blocks further checks until checkFinished arrives.
    EXPECT_FALSE(updater.canCheckForUpdates());
    ASSERT_TRUE(finished.wait(test::patienceMilliseconds));
    const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::updateAvailable);
    EXPECT_EQ(result.version, QStringLiteral("1.10"));
    EXPECT_EQ(result.releasePage, QUrl(QStringLiteral("https://viruro.example/1.10")));
    EXPECT_EQ(result.message(), QStringLiteral("Viruro Live 1.10 is available."));
    EXPECT_TRUE(updater.canCheckForUpdates());
}

TEST(AppUpdater, AutomaticPreferenceIsKeptAndChecksAtStart)
{
    QTemporaryDir folder;
    auto preferences = std::make_shared<SettingsFile>(folder.filePath(QStringLiteral("settings.json")));
    FeedServer server(appcast("<item><enclosure sparkle:version=\"2.0\"/></item>"));
    {
        AppUpdater updater(true, server.address(), preferences, QStringLiteral("1.0"));
        updater.setChecksAutomatically(true);
        EXPECT_TRUE(updater.checksAutomatically());
    }
    // Flushing writes to disk, so a fresh SettingsFile on the same path shows the preference was
    // persisted and did not live only in memory.
    preferences->flush();
    AppUpdater updater(true, server.address(), std::make_shared<SettingsFile>(preferences->path()),
        QStringLiteral("1.0"));
    EXPECT_TRUE(updater.checksAutomatically());
    // Nothing calls checkForUpdates here. updateFound must come from the start-up check that the
    // stored preference turns on, where the feed's 2.0 beats the installed 1.0.
    QSignalSpy found(&updater, &AppUpdater::updateFound);
    ASSERT_TRUE(found.wait(test::patienceMilliseconds));
    EXPECT_EQ(found.at(0).at(0).value<UpdateCheckResult>().version, QStringLiteral("2.0"));
}

TEST(AppUpdater, EvaluatesFeeds)
{
    using Kind = UpdateCheckResult::Kind;
    struct Case {
        QByteArray feed;
        Kind kind;
        const char* version;
    };
    // Every case is compared with installed 1.0. An equal version, an empty channel and an item
    // with no version are upToDate. A short version string wins over the plain version as the
    // reported version. A non-RSS page, broken XML and a body one byte over kMaximumFeedBytes all
    // fail.
    const Case cases[] = {
        {appcast("<item><enclosure sparkle:version=\"1.0\"/></item>"), Kind::upToDate, ""},
        {appcast(""), Kind::upToDate, ""},
        {appcast("<item><title>no version</title></item>"), Kind::upToDate, ""},
        {appcast("<item><enclosure sparkle:version=\"1.0.1\"/></item>"), Kind::updateAvailable, "1.0.1"},
        {appcast("<item><enclosure sparkle:version=\"7\" sparkle:shortVersionString=\"1.2\"/></item>"),
            Kind::updateAvailable, "1.2"},
        {"<html><body>not a feed</body></html>", Kind::failed, ""},
        {appcast("<item><unclosed>"), Kind::failed, ""},
        {QByteArray(AppUpdater::kMaximumFeedBytes + 1, ' '), Kind::failed, ""},
    };
    for (const Case& c : cases) {
        const auto result = AppUpdater::evaluateFeed(c.feed, QStringLiteral("1.0"));
        // The first 120 bytes of the feed identify a failing case.
        EXPECT_EQ(result.kind, c.kind) << c.feed.left(120).toStdString();
        EXPECT_EQ(result.version, QString::fromLatin1(c.version));
    }
}

TEST(AppUpdater, ComparesVersionsNumerically)
{
    // Versions compare field by field as numbers. 1.10 beats 1.9. A missing trailing zero compares
    // equal. An extra field makes a version greater. A letter suffix such as b3 is ignored. A
    // 20-digit field, beyond 64-bit range, still compares greater than 5.
    EXPECT_GT(AppUpdater::compareVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 0);
    EXPECT_EQ(AppUpdater::compareVersions(QStringLiteral("1.0"), QStringLiteral("1")), 0);
    EXPECT_LT(AppUpdater::compareVersions(QStringLiteral("1.0"), QStringLiteral("1.0.1")), 0);
    EXPECT_EQ(AppUpdater::compareVersions(QStringLiteral("2.0b3"), QStringLiteral("2.0")), 0);
    EXPECT_GT(AppUpdater::compareVersions(QStringLiteral("99999999999999999999"), QStringLiteral("5")), 0);
}

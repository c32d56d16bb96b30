/*
 * Drives EWDXReceiverClient against FakeEWDXReceiver, a local HTTPS server, and records every
 * callback the client makes. An attempt reads identity and site with Basic credentials and opens
 * an event stream. On the open event it PUTs every channel's subscription paths under the session.
 * State messages then become MicChannelReport values keyed by receiver key and one-based channel
 * number. A failure ends the attempt and is retried after the retry delay; a failure that has a
 * sentence reports it through onProblem. The certificate is pinned on first contact.
 */
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "MicsTestSupport.h"
#include "mics/CertificatePins.h"
#include "mics/EWDXReceiverClient.h"

using namespace viruro;
using namespace viruro::test;
using namespace std::chrono_literals;

namespace {

class EWDXReceiverClientTest : public ::testing::Test {
protected:
    // Each test needs the fake listening before the client is made, since makeClient reads its
    // host.
    void SetUp() override { ASSERT_TRUE(fake.listen()); }

    void makeClient(const std::string& label = "", const std::optional<std::string>& host = std::nullopt)
    {
        // With an empty label the receiver is named from the site, or from the host when the site
        // request fails.
        MicReceiver receiver{Uuid::random(), MicReceiver::Kind::ewdx, host.value_or(fake.host()), label};
        // The password holds a non-ASCII character so the test can check it is sent UTF-8 encoded
        // in the Basic credentials.
        client = std::make_unique<EWDXReceiverClient>(receiver, QStringLiteral("s3cret ü"), pins, timing);
        client->onReport = [this](const MicChannelReport& report) { reports.push_back(report); };
        client->onReachabilityChange = [this](bool reachable, const std::string& name) {
            reachability.push_back({reachable, name});
        };
        client->onProblem = [this](const std::optional<std::string>& problem) { problems.push_back(problem); };
    }

    void startAndWaitForStream()
    {
        makeClient();
        client->start();
        // Waiting for both the reachable flag and one open stream means identity and site have
        // been read and the stream request has reached the fake.
        ASSERT_TRUE(waitFor([&] { return client->isReachable() && fake.openStreams() == 1; }));
    }

    // Reports use one-based channel numbers after the '#', so key(1) is channel 0.
    std::string key(int channel) const { return client->receiver().key() + "#" + std::to_string(channel); }

    // Tests change these fields before calling makeClient, which hands them to the client.
    EWDXClientTiming timing{30ms, 30000ms, 30000ms};
    // The client pins certificates in this object, and tests read and forget pins through it.
    CertificatePins pins{nullptr};
    FakeEWDXReceiver fake{firstCertificate()};
    std::vector<MicChannelReport> reports;
    std::vector<Reachability> reachability;
    std::vector<std::optional<std::string>> problems;
    std::unique_ptr<EWDXReceiverClient> client;
};

} // namespace

TEST_F(EWDXReceiverClientTest, ReadsIdentityAndSiteOpensTheStreamAndSubscribesEveryChannel)
{
    startAndWaitForStream();
    // The name comes from the site the fake serves, and a successful attempt reports its problem
    // as cleared with one nullopt.
    EXPECT_EQ(reachability, (std::vector<Reachability>{{true, "Rack A"}}));
    EXPECT_EQ(problems, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_EQ(pins.pin("127.0.0.1"), firstCertificate().fingerprint);
    ASSERT_TRUE(waitFor([&] { return fake.requestsFor("PUT", "/").size() == 1; }));

    // Every request, the stream and the PUT included, carries Basic credentials for user api with
    // the password's UTF-8 bytes.
    for (const auto& request : fake.requests)
        EXPECT_EQ(request.headers.at("authorization"), "Basic " + QByteArray("api:s3cret \xC3\xBC").toBase64());
    // The four requests arrive in order: identity, site, the event stream, then the subscription
    // PUT.
    ASSERT_EQ(fake.requests.size(), 4u);
    EXPECT_EQ(fake.requests[0].path, "/api/device/identity");
    EXPECT_EQ(fake.requests[0].headers.at("accept"), "application/json");
    EXPECT_EQ(fake.requests[1].path, "/api/device/site");
    EXPECT_EQ(fake.requests[2].headers.at("accept"), "text/event-stream");
    const auto& put = fake.requests[3];
    EXPECT_EQ(put.path, "/api/ssc/state/subscriptions/5E55-10N/add");
    EXPECT_EQ(put.headers.at("content-type"), "application/json");
    // Two channels of four paths each, in subscriptionPaths order, are sent as one JSON array.
    EXPECT_EQ(put.body,
        R"(["/channel/0/warnings","/transmitters/0/warnings","/channel/0","/channel/0/signalQualityIndicator",)"
        R"("/channel/1/warnings","/transmitters/1/warnings","/channel/1","/channel/1/signalQualityIndicator"])");

    // One message touching channels 1 and 0 yields reports in ascending channel order, each named
    // after the receiver and its one-based number until a name arrives.
    fake.sendEvent("message", R"({"/channel/1/warnings":[],"/channel/0/warnings":["LowSignal"]})");
    ASSERT_TRUE(waitFor([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[0], (MicChannelReport{key(1), "Rack A 1", true, true, false}));
    EXPECT_EQ(reports[1], (MicChannelReport{key(2), "Rack A 2", true, false, false}));
    // The event name plays no part here and /api/-prefixed keys count too. The report keeps
    // channel 1's earlier flags and adds the new name and battery warning.
    fake.sendEvent("rf", R"({"/api/channel/1":{"name":"Vox"},"/transmitters/1/warnings":["LowBattery"]})");
    ASSERT_TRUE(waitFor([&] { return reports.size() == 3; }));
    EXPECT_EQ(reports[2], (MicChannelReport{key(2), "Vox", true, false, true}));
}

TEST_F(EWDXReceiverClientTest, FourChannelProductsSubscribeSixteenResources)
{
    fake.product = "EW-DX EM 4 Dante 4ch";
    startAndWaitForStream();
    ASSERT_TRUE(waitFor([&] { return fake.requestsFor("PUT", "/").size() == 1; }));
    Json paths = json::parse(fake.requestsFor("PUT", "/")[0]->body.toStdString());
    // Four channels times four paths make sixteen.
    ASSERT_EQ(paths.size(), 16u);
    EXPECT_EQ(paths[0], "/channel/0/warnings");
    EXPECT_EQ(paths[15], "/channel/3/signalQualityIndicator");
}

TEST_F(EWDXReceiverClientTest, EventNamesHoldUntilTheirDataLineWhateverTheLineEndings)
{
    // The test sends its own open event below, so the single PUT uses the session S2 named there.
    fake.openPayload.reset();
    startAndWaitForStream();
    // A data line before any event line is a state message; a blank line between an event
    // line and its data keeps the name; a second data line is a state message again.
    fake.sendRaw("data: " + channelWarnings(0, "") + "\r\n: comment\rid: 7\r\n");
    ASSERT_TRUE(waitFor([&] { return reports.size() == 1; }));
    // A tab after the colon and trailing spaces in the event name are tolerated. Lone carriage
    // returns split lines just as CRLF and LF do.
    fake.sendRaw("event:\topen \r\n\r\ndata: {\"sessionUUID\":\"S2\"}\rdata: " + channelWarnings(1, "\"NoLink\"") + "\n");
    ASSERT_TRUE(waitFor([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[1].key, key(2));
    EXPECT_FALSE(reports[1].hasSignal);
    ASSERT_EQ(fake.requestsFor("PUT", "/").size(), 1u);
    EXPECT_EQ(fake.requestsFor("PUT", "/")[0]->path, "/api/ssc/state/subscriptions/S2/add");

    // An open event without a session subscribes nothing and the stream goes on.
    fake.sendEvent("open", R"({"path":"x"})");
    fake.sendEvent("message", channelWarnings(0, "\"NoLink\""));
    ASSERT_TRUE(waitFor([&] { return reports.size() == 3; }));
    EXPECT_EQ(fake.requestsFor("PUT", "/").size(), 1u);

    // A close event ends the attempt, and the receiver is reported unreachable.
    fake.sendRaw("event: close\n\ndata: {}\n");
    ASSERT_TRUE(waitFor([&] { return !client->isReachable(); }));
    EXPECT_EQ(reachability.back(), (Reachability{false, "Rack A"}));
    // The next attempt follows the retry delay, with what was learned kept.
    ASSERT_TRUE(waitFor([&] { return client->isReachable(); }));
    EXPECT_EQ(fake.requestsFor("GET", "/api/device/identity").size(), 2u);
    EXPECT_FALSE(client->states().at(1).hasSignal());
}

TEST_F(EWDXReceiverClientTest, AnOddSessionIdentifierStaysOnePathSegment)
{
    // The session identifier is percent-encoded into one segment, so its slashes and query
    // characters stay inside the subscription path.
    fake.openPayload = R"({"sessionUUID":"../../device/reset?x=1"})";
    startAndWaitForStream();
    ASSERT_TRUE(waitFor([&] { return fake.requestsFor("PUT", "/").size() == 1; }));
    EXPECT_EQ(fake.requestsFor("PUT", "/")[0]->path, "/api/ssc/state/subscriptions/..%2F..%2Fdevice%2Freset%3Fx%3D1/add");
}

TEST_F(EWDXReceiverClientTest, ARefusedSubscriptionIsTriedAgainWithApiPrefixedPaths)
{
    // The first PUT is answered 404 and the second 200; the retry alone succeeds and raises no
    // problem.
    fake.subscriptionStatuses = {404, 200};
    startAndWaitForStream();
    ASSERT_TRUE(waitFor([&] { return fake.requestsFor("PUT", "/").size() == 2; }));
    Json second = json::parse(fake.requestsFor("PUT", "/")[1]->body.toStdString());
    EXPECT_EQ(second[0], "/api/channel/0/warnings");
    EXPECT_EQ(second.size(), 8u);
    fake.sendEvent("message", channelWarnings(0, ""));
    ASSERT_TRUE(waitFor([&] { return reports.size() == 1; }));
    EXPECT_EQ(problems, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_TRUE(client->isReachable());
}

TEST_F(EWDXReceiverClientTest, TwoRefusedSubscriptionsEndTheAttemptWithTheirSentence)
{
    // Neither the plain nor the /api/ paths are accepted, so kSubscriptionRefused follows the
    // opening nullopt.
    fake.subscriptionStatuses = {500, 403};
    startAndWaitForStream();
    ASSERT_TRUE(waitFor([&] { return problems.size() == 2; }));
    EXPECT_EQ(problems[1], EWDXReceiverClient::kSubscriptionRefused);
    ASSERT_TRUE(waitFor([&] { return reachability.size() >= 3; })); // down, then up again on the retry
    EXPECT_EQ(reachability[1], (Reachability{false, "Rack A"}));
}

TEST_F(EWDXReceiverClientTest, ErrorAnswersGiveTheirSentencesAndRepeatOnEveryAttempt)
{
    struct Case {
        int identity, site, stream;
        std::string problem;
    };
    // 401 and 403 name the password and 404 names missing SSCv2; other codes give the status in
    // the sentence. A failing site is ignored, so in the last case the stream's 404 decides.
    const Case cases[] = {
        {401, 200, 200, EWDXReceiverClient::kPasswordRejected},
        {403, 200, 200, EWDXReceiverClient::kPasswordRejected},
        {404, 200, 200, EWDXReceiverClient::kNoSSCv2},
        {500, 200, 200, "The receiver returned an error (500)."},
        {200, 200, 401, EWDXReceiverClient::kPasswordRejected},
        {200, 500, 404, EWDXReceiverClient::kNoSSCv2},
    };
    for (const Case& c : cases) {
        FakeEWDXReceiver receiver(firstCertificate());
        ASSERT_TRUE(receiver.listen());
        receiver.identityStatus = c.identity;
        receiver.siteStatus = c.site;
        receiver.streamStatus = c.stream;
        problems.clear();
        makeClient("", receiver.host());
        client->start();
        auto sentences = [&] {
            std::vector<std::string> said;
            for (const auto& problem : problems) {
                if (problem)
                    said.push_back(*problem);
            }
            return said;
        };
        // Two sentences show the problem repeating on the retry, and each must be the same one.
        ASSERT_TRUE(waitFor([&] { return sentences().size() >= 2; })) << c.identity << " " << c.stream;
        for (const std::string& sentence : sentences())
            EXPECT_EQ(sentence, c.problem) << c.identity << " " << c.stream;
        EXPECT_TRUE(reachability.empty()) << "never reachable, never told";
        // The client is destroyed each round, so the next makeClient starts fresh against the new
        // fake.
        client.reset();
    }
}

TEST_F(EWDXReceiverClientTest, RedirectsAreNeverFollowed)
{
    fake.identityStatus = 302;
    // The redirect points at the same fake, so following it would show up as a request for
    // /api/elsewhere.
    fake.redirectTo = "https://" + fake.host() + "/api/elsewhere";
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return problems.size() >= 2; }));
    // A 302 is handled as an error status and named in the sentence.
    EXPECT_EQ(problems[0], "The receiver returned an error (302).");
    EXPECT_TRUE(fake.requestsFor("GET", "/api/elsewhere").empty());
}

TEST_F(EWDXReceiverClientTest, AFailingSiteIsIgnoredAndTheHostNamesTheReceiverWithoutALabel)
{
    fake.siteStatus = 500;
    startAndWaitForStream();
    EXPECT_EQ(reachability, (std::vector<Reachability>{{true, fake.host()}}));
    fake.sendEvent("message", channelWarnings(0, ""));
    ASSERT_TRUE(waitFor([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports[0].name, fake.host() + " 1");
}

TEST_F(EWDXReceiverClientTest, AChangedCertificateIsRefusedBeforeAnythingIsSent)
{
    startAndWaitForStream();
    client.reset();
    FakeEWDXReceiver impostor(secondCertificate());
    ASSERT_TRUE(impostor.listen());
    problems.clear();
    reachability.clear();
    LogCapture log("Viruro.Mics");
    makeClient("", impostor.host());
    client->start();
    // Three problems mean the refusal has repeated across attempts; the log count then shows it
    // was logged only once.
    ASSERT_TRUE(waitFor([&] { return problems.size() >= 3; }));
    EXPECT_EQ(problems[0], EWDXReceiverClient::kCertificateChanged);
    EXPECT_TRUE(impostor.requests.empty()) << "no request, and so no password, reached the other certificate";
    EXPECT_EQ(log.count("does not match its pin"), 1) << "logged when first seen, not on every attempt";
    // The refused certificate does not replace the pin.
    EXPECT_EQ(pins.pin("127.0.0.1"), firstCertificate().fingerprint);

    // Forgetting the pin trusts the certificate seen next.
    pins.forget("127.0.0.1");
    // With the pin gone, the next retry pins the second certificate and succeeds.
    ASSERT_TRUE(waitFor([&] { return client->isReachable(); }));
    EXPECT_EQ(pins.pin("127.0.0.1"), secondCertificate().fingerprint);
}

TEST_F(EWDXReceiverClientTest, AnEndlessLineOrASilentStreamEndsTheAttemptWithoutASentence)
{
    startAndWaitForStream();
    // A data line longer than kBodyLimit with no line end ends the attempt without a sentence, and
    // the retry reconnects.
    fake.sendRaw("data: " + QByteArray(EWDXReceiverClient::kBodyLimit + 10, 'x'));
    ASSERT_TRUE(waitFor([&] { return !reachability.back().reachable; }));
    EXPECT_EQ(problems, (std::vector<std::optional<std::string>>{std::nullopt}));
    ASSERT_TRUE(waitFor([&] { return client->isReachable(); }));

    client.reset();
    reachability.clear();
    // With a 200 ms stream timeout and no events after subscribing, the client reports reachable,
    // then unreachable.
    timing.streamTimeout = 200ms;
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return reachability.size() >= 2; }));
    EXPECT_EQ(reachability[0], (Reachability{true, "Rack A"}));
    EXPECT_EQ(reachability[1], (Reachability{false, "Rack A"}));
}

TEST_F(EWDXReceiverClientTest, AnEndlessLineIsLoggedOnceUntilAStateMessageComesWhole)
{
    LogCapture log("Viruro.Mics");
    makeClient();
    client->start();
    const QByteArray endless = "data: " + QByteArray(EWDXReceiverClient::kBodyLimit + 10, 'x');
    for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
        // Each attempt adds one up and one down entry, so attempt n starts at 2n−1 entries and
        // ends at 2n.
        ASSERT_TRUE(waitFor([&] { return reachability.size() == 2 * attempt - 1 && fake.openStreams() == 1; }));
        fake.sendRaw(endless);
        ASSERT_TRUE(waitFor([&] { return reachability.size() == 2 * attempt; }));
    }
    // Three overflows produce one log line.
    EXPECT_EQ(log.count("longer than"), 1);

    // Entry 7 is the fourth attempt's up. A complete state message there lets the next overflow be
    // logged again.
    ASSERT_TRUE(waitFor([&] { return reachability.size() == 7 && fake.openStreams() == 1; }));
    fake.sendEvent("message", channelWarnings(0, ""));
    ASSERT_TRUE(waitFor([&] { return reports.size() == 1; }));
    fake.sendRaw(endless);
    ASSERT_TRUE(waitFor([&] { return log.count("longer than") == 2; }));
}

TEST_F(EWDXReceiverClientTest, AnAddressThatMakesNoURLIsReported)
{
    // A space in the host makes no valid URL; the sentence repeats on the retry, hence the wait
    // for two.
    makeClient("", "rx a.local");
    client->start();
    ASSERT_TRUE(waitFor([&] { return problems.size() >= 2; }));
    EXPECT_EQ(problems[0], EWDXReceiverClient::kInvalidAddress);
}

TEST_F(EWDXReceiverClientTest, StopEndsTheStreamAndEveryCallback)
{
    startAndWaitForStream();
    // After stop, the fake's later event reaches no callback, no down entry is added and no retry
    // fetches identity again.
    client->stop();
    ASSERT_TRUE(waitFor([&] { return fake.openStreams() == 0; }));
    fake.sendEvent("message", channelWarnings(0, ""));
    runEventLoop(100ms);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(reachability.size(), 1u);
    EXPECT_EQ(fake.requestsFor("GET", "/api/device/identity").size(), 1u);
}

TEST_F(EWDXReceiverClientTest, AHandshakeThatNeverEndsIsGivenUpAtTheRequestTimeoutAndTriedAgain)
{
    // Connections are accepted but never answered, so each request hangs until the request timeout
    // gives it up.
    SilentListener silent;
    ASSERT_TRUE(silent.listen());
    timing = EWDXClientTiming{100ms, 300ms, 600ms};
    makeClient("", silent.host());
    // The moments the client gives a request up, taken on its own thread as it does so: when
    // the listener happens to notice a connection says nothing of the client's schedule.
    auto* manager = client->findChild<QNetworkAccessManager*>();
    ASSERT_NE(manager, nullptr);
    QElapsedTimer sinceStart;
    std::vector<std::chrono::milliseconds> givenUpAt;
    QObject::connect(manager, &QNetworkAccessManager::finished,
        [&] { givenUpAt.push_back(std::chrono::milliseconds(sinceStart.elapsed())); });
    sinceStart.start();
    client->start();
    // Each attempt's connection is given up after the request timeout and closed; the next
    // one follows the retry delay later.
    ASSERT_TRUE(waitFor([&] { return givenUpAt.size() >= 3 && silent.accepted() >= 3; }));
    // Given-up connections are closed, so at most the current one stays open.
    ASSERT_TRUE(waitFor([&] { return silent.open() <= 1; }));
    // Timers keep milliseconds, and may round the last one either way.
    EXPECT_GE(givenUpAt[0], timing.requestTimeout * 9 / 10);
    for (std::size_t i = 1; i < givenUpAt.size(); ++i)
        EXPECT_GE(givenUpAt[i] - givenUpAt[i - 1], (timing.requestTimeout + timing.retryDelay) * 9 / 10);
    EXPECT_TRUE(reachability.empty()) << "never reachable, never told";
    EXPECT_TRUE(problems.empty()) << "a transport failure has no sentence";
}

TEST_F(EWDXReceiverClientTest, WhileTheSubscriptionIsSentTheStreamWaitsInOrderAndInLittleSpace)
{
    // The fake leaves the PUT unanswered, and the client must not handle state messages until its
    // subscription completes.
    fake.holdsSubscriptions = true;
    startAndWaitForStream();
    ASSERT_TRUE(waitFor([&] { return fake.requestsFor("PUT", "/").size() == 1; }));

    // 4 MiB of comment padding, each piece ending in a state message that names channel 0
    // after the piece's number.
    constexpr int pieces = 256;
    int handled = 0;
    bool inOrder = true;
    client->onReport = [&](const MicChannelReport& report) {
        // Names m0, m1 and so on must arrive in the order sent; one mismatch keeps inOrder false.
        inOrder = inOrder && report.name == "m" + std::to_string(handled);
        ++handled;
    };
    fake.flood(pieces, [](int index) {
        // 16 << 10 is 16 KiB of comment per piece, and 256 pieces make 4 MiB.
        return ": " + QByteArray(16 << 10, 'x') + "\ndata: {\"/channel/0\":{\"name\":\"m" + QByteArray::number(index)
            + "\"}}\n\n";
    });
    qint64 mostBuffered = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { mostBuffered = std::max(mostBuffered, client->bufferedBytes()); });
    sampler.start(10);

    // The receiver pushes what it can for a while as the subscription is held open; what the
    // client does not take waits in the kernel's and the receiver's buffers.
    waitUntil([&] { return fake.floodDone(); }, 3s);
    // 2 << 20 is 2 MiB, half the flood, so the client must leave most of it unread rather than
    // buffer it.
    EXPECT_LT(mostBuffered, 2 << 20);
    // No report arrives while the subscription is still pending.
    EXPECT_EQ(handled, 0);

    fake.answerHeldSubscriptions();
    ASSERT_TRUE(waitFor([&] { return handled == pieces; })) << handled;
    EXPECT_TRUE(inOrder);
    EXPECT_LT(mostBuffered, 2 << 20);
}

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "MicsTestSupport.h"
#include "ServiceGuard.h"
#include "common/Clock.h"
#include "fakes/FakeG4Receiver.h"
#include "fakes/MemorySecretStore.h"
#include "mics/MicMonitor.h"
#include "platform/KeychainSecretStore.h"
#include "platform/SettingsFile.h"

namespace viruro {

// Issues as the failure messages show them.
std::ostream& operator<<(std::ostream& out, const MicIssues& issues)
{
    for (const MicIssue& issue : issues)
        out << issue.name << " " << title(issue.kind) << "; ";
    return out;
}

} // namespace viruro

using namespace viruro;
using namespace viruro::test;
using namespace std::chrono_literals;

namespace {

using Kind = MicIssue::Kind;

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// What a list of issues shows: "name kind" words.
std::vector<std::string> words(const MicIssues& issues)
{
    std::vector<std::string> shown;
    for (const MicIssue& issue : issues)
        shown.push_back(issue.name + " " + std::string(title(issue.kind)));
    return shown;
}

using Words = std::vector<std::string>;


std::optional<std::pair<SecretStatus, QString>> readSecret(SecretStore& store, const std::string& account)
{
    std::optional<std::pair<SecretStatus, QString>> result;
    store.read(QString::fromStdString(account), [&](SecretStatus status, const QString& secret) { result = {status, secret}; });
    waitUntil([&] { return result.has_value(); }, std::chrono::seconds(20));
    return result;
}

// Two G4 receivers on one port of two loopback addresses, two EW-DX receivers on two more
// addresses with certificates of their own, and a monitor on a manual clock.
class MicMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g4a.listen(QHostAddress("127.0.0.1")));
        ASSERT_TRUE(g4b.listen(QHostAddress("127.0.0.2"), g4a.port()));
        ASSERT_TRUE(ewdxa.listen(QHostAddress("127.0.0.1")));
        ASSERT_TRUE(ewdxb.listen(QHostAddress("127.0.0.3")));
        g4a.name = "Gtr";
        g4b.name = "Bass";
        options.publishInterval = 10ms;
        options.g4Timing.tickInterval = 10ms;
        options.g4Timing.restartDelay = 30ms;
        options.g4Timing.pushRenewalTicks = 100000; // one request per client start
        options.g4Ports = G4Ports{freeUdpPort(), g4a.port()};
        options.ewdxTiming = EWDXClientTiming{30ms, 60000ms, 60000ms};
    }

    std::unique_ptr<MicMonitor> makeMonitor(std::shared_ptr<SettingsFile> defaults, std::shared_ptr<SecretStore> store)
    {
        return std::make_unique<MicMonitor>(std::move(defaults), std::move(store), clock, options);
    }

    MicReceiver g4(const char* address, const char* label = "") const
    {
        return MicReceiver{Uuid::random(), MicReceiver::Kind::g4, address, label};
    }
    MicReceiver ewdx(const FakeEWDXReceiver& fake, const char* label = "") const
    {
        return MicReceiver{Uuid::random(), MicReceiver::Kind::ewdx, fake.host(), label};
    }


    // Moves the clock on by `step` every 100 ms of real time until `done`, so that whatever
    // the receivers still had in flight lands before some step.
    bool advanceUntil(Seconds step, const std::function<bool()>& done)
    {
        QElapsedTimer sinceStep;
        sinceStep.start();
        return waitFor([&] {
            if (done())
                return true;
            if (sinceStep.hasExpired(100)) {
                clock.advance(step);
                sinceStep.restart();
            }
            return false;
        });
    }

    // Waits for the receiver's stream and names its first channel, with signal.
    void nameChannel(FakeEWDXReceiver& fake, const char* name)
    {
        ASSERT_TRUE(waitFor([&] { return fake.openStreams() >= 1 && !fake.requestsFor("PUT", "/").empty(); }));
        fake.sendEvent("message", QByteArray(R"({"/channel/0":{"name":")") + name + R"("},"/channel/0/warnings":[]})");
    }

    QTemporaryDir folder;
    std::shared_ptr<SettingsFile> defaults = std::make_shared<SettingsFile>(folder.filePath("settings.json"));
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    MicMonitorOptions options;
    ManualClock clock;
    FakeG4Receiver g4a, g4b;
    FakeEWDXReceiver ewdxa{firstCertificate()}, ewdxb{secondCertificate()};
};

} // namespace

TEST_F(MicMonitorTest, WatchesReceiversOfBothKindsAndPublishesTheirIssuesInOrder)
{
    auto monitor = makeMonitor(defaults, secrets);
    monitor->addReceiver(g4("127.0.0.1"), QStringLiteral("ignored"));
    monitor->addReceiver(g4("127.0.0.2"), std::nullopt);
    MicReceiver vox = ewdx(ewdxa);
    monitor->addReceiver(vox, QStringLiteral("one"));
    monitor->addReceiver(ewdx(ewdxb), QStringLiteral("two"));
    monitor->setEnabled(true);
    monitor->setEnabled(true);
    nameChannel(ewdxa, "Vox");
    nameChannel(ewdxb, "Keys");
    ASSERT_TRUE(waitFor([&] { return monitor->channelNames() == MicChannelNames{"Bass", "Gtr", "Keys", "Vox"}; }));
    EXPECT_EQ(g4a.count("Name\r"), 1) << "one client per receiver";
    EXPECT_TRUE(monitor->problems().empty());
    EXPECT_TRUE(monitor->issues().empty());

    ASSERT_TRUE(waitFor([&] { return g4a.statusesSent >= 2 && g4b.statusesSent >= 2; })); // heard with signal
    g4b.warnings = "RF_Mute";
    g4a.warnings = "Low_Battery";
    ewdxa.sendEvent("message", channelWarnings(0, "\"NoLink\""));
    ASSERT_TRUE(waitFor([&] { return words(monitor->issues()) == Words{"Bass Dropout", "Vox Dropout", "Gtr Low battery"}; }));
    EXPECT_EQ(monitor->issues()[1].key, vox.key() + "#1");

    // The receivers keep pushing the same state: nothing is published again.
    QSignalSpy published(monitor.get(), &MicMonitor::issuesChanged);
    runEventLoop(100ms);
    EXPECT_EQ(published.count(), 0);

    monitor->setWarnsAboutLowBattery(false);
    runEventLoop(50ms); // the next report clears the low battery, which is then held
    ASSERT_TRUE(waitFor([&] { return words(monitor->issues()) == Words{"Bass Dropout", "Vox Dropout", "Gtr Low battery"}; }));
    clock.advance(Seconds(3.0));
    ASSERT_TRUE(waitFor([&] { return words(monitor->issues()) == Words{"Bass Dropout", "Vox Dropout"}; })) << monitor->issues();

    // A secret never lands in the settings file; G4 receivers have none.
    defaults->flush();
    QFile file(defaults->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray stored = file.readAll();
    EXPECT_FALSE(stored.contains("one"));
    EXPECT_FALSE(stored.contains("ignored"));
    EXPECT_EQ(readSecret(*secrets, monitor->receivers()[0].key())->first, SecretStatus::notFound);
    EXPECT_EQ(readSecret(*secrets, vox.key())->second, "one");
}

TEST_F(MicMonitorTest, RemovingAReceiverTakesItsIssuesPasswordAndUnsharedPinAtOnce)
{
    FakeEWDXReceiver twin(firstCertificate()); // the same receiver's host, on another port
    ASSERT_TRUE(twin.listen(QHostAddress("127.0.0.1")));
    auto monitor = makeMonitor(defaults, secrets);
    MicReceiver gtr = g4("127.0.0.1");
    MicReceiver vox = ewdx(ewdxa);
    MicReceiver keys = ewdx(twin);
    monitor->addReceiver(gtr, std::nullopt);
    monitor->addReceiver(vox, QStringLiteral("one"));
    monitor->addReceiver(keys, QStringLiteral("two"));
    monitor->setEnabled(true);
    nameChannel(ewdxa, "Vox");
    nameChannel(twin, "Keys");
    ASSERT_TRUE(waitFor([&] { return monitor->channelNames().size() == 3; }));
    ewdxa.sendEvent("message", channelWarnings(0, "\"NoLink\""));
    g4a.silent = true;
    ASSERT_TRUE(advanceUntil(Seconds(6), [&] { return words(monitor->issues()) == Words{"Vox Dropout", "Gtr Not responding"}; }))
        << monitor->issues();
    QString pinKey = CertificatePins::settingsKey(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(defaults->value(pinKey)->asText(), firstCertificate().fingerprint);

    monitor->removeReceiver(vox.id);
    EXPECT_EQ(words(monitor->issues()), Words{"Gtr Not responding"});
    EXPECT_EQ(monitor->channelNames(), (MicChannelNames{"Gtr", "Keys"}));
    EXPECT_TRUE(defaults->contains(pinKey)) << "the other receiver on that host still uses the pin";
    EXPECT_EQ(readSecret(*secrets, vox.key())->first, SecretStatus::notFound);
    monitor->removeReceiver(keys.id);
    EXPECT_FALSE(defaults->contains(pinKey));

    // A removed receiver's client leaves nothing behind, however late it speaks.
    monitor->removeReceiver(gtr.id);
    EXPECT_TRUE(monitor->issues().empty());
    g4a.silent = false;
    g4a.send("Msg RF_Mute\r");
    clock.advance(Seconds(10));
    runEventLoop(100ms);
    EXPECT_TRUE(monitor->issues().empty());
    EXPECT_TRUE(monitor->receivers().empty());
}

TEST_F(MicMonitorTest, StoresTheReceiversListAndReadsItBackEntryByEntry)
{
    MicReceiver gtr = g4("127.0.0.1", "Rack A");
    MicReceiver vox = ewdx(ewdxa);
    {
        auto monitor = makeMonitor(defaults, nullptr);
        monitor->addReceiver(gtr, std::nullopt);
        monitor->addReceiver(vox, QStringLiteral("one"));
    }
    defaults->flush();
    auto reopened = makeMonitor(std::make_shared<SettingsFile>(defaults->path()), nullptr);
    EXPECT_EQ(reopened->receivers(), (MicReceivers{gtr, vox}));

    Json list = Json::array({gtr.toJson(), Json{{"id", "nope"}}, 17, vox.toJson()});
    defaults->setValue(QString::fromLatin1(MicMonitor::kReceiversKey), SettingsValue::data(QByteArray::fromStdString(json::dump(list))));
    EXPECT_EQ(makeMonitor(defaults, nullptr)->receivers(), (MicReceivers{gtr, vox}));
    defaults->setValue(QString::fromLatin1(MicMonitor::kReceiversKey), SettingsValue::data("{not json"));
    EXPECT_TRUE(makeMonitor(defaults, nullptr)->receivers().empty());

    // Without a settings file nothing is read or written.
    auto memoryOnly = makeMonitor(nullptr, nullptr);
    EXPECT_TRUE(memoryOnly->receivers().empty());
    memoryOnly->addReceiver(gtr, std::nullopt);
    EXPECT_EQ(defaults->value(QString::fromLatin1(MicMonitor::kReceiversKey))->asData(), QByteArray("{not json"));
}

TEST_F(MicMonitorTest, WithoutASecretStoreAPasswordLastsForTheRunOnly)
{
    MicReceiver vox = ewdx(ewdxa, "Rack A");
    {
        auto monitor = makeMonitor(defaults, nullptr);
        monitor->addReceiver(vox, QStringLiteral("one"));
        monitor->setEnabled(true);
        nameChannel(ewdxa, "Vox");
        ASSERT_TRUE(waitFor([&] { return monitor->channelNames() == MicChannelNames{"Vox"}; }));
    }
    auto nextRun = makeMonitor(defaults, nullptr);
    nextRun->setEnabled(true);
    EXPECT_EQ(nextRun->problems().at(vox.id), MicMonitor::kPasswordMissing);
}

TEST_F(MicMonitorTest, EWDXPasswordsComeFromTheSecretStore)
{
    MicReceiver vox = ewdx(ewdxa);
    secrets->write(QString::fromStdString(vox.key()), QStringLiteral("one"));
    Json list = Json::array({vox.toJson()});
    defaults->setValue(QString::fromLatin1(MicMonitor::kReceiversKey), SettingsValue::data(QByteArray::fromStdString(json::dump(list))));
    auto monitor = makeMonitor(defaults, secrets);
    monitor->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return !ewdxa.requests.empty(); }));
    EXPECT_EQ(ewdxa.requests[0].headers.at("authorization"), "Basic " + QByteArray("api:one").toBase64());

    // An empty password is stored too, and asked for.
    MicReceiver keys = ewdx(ewdxb);
    monitor->addReceiver(keys, QString());
    EXPECT_EQ(monitor->problems().at(keys.id), MicMonitor::kPasswordMissing);
    EXPECT_EQ(readSecret(*secrets, keys.key()), (std::pair{SecretStatus::ok, QString()}));
    EXPECT_TRUE(ewdxb.requests.empty());

    // A store that has nothing for a receiver leaves it asking.
    MicReceiver unknown = ewdx(ewdxb);
    Json more = Json::array({unknown.toJson()});
    auto other = std::make_shared<SettingsFile>(folder.filePath("other.json"));
    other->setValue(QString::fromLatin1(MicMonitor::kReceiversKey), SettingsValue::data(QByteArray::fromStdString(json::dump(more))));
    auto asking = makeMonitor(other, secrets);
    asking->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return asking->problems().contains(unknown.id); }));
    EXPECT_EQ(asking->problems().at(unknown.id), MicMonitor::kPasswordMissing);
}

TEST_F(MicMonitorTest, SwitchingOffStopsClientsAndEmptiesTheListsAtOnce)
{
    auto monitor = makeMonitor(nullptr, nullptr);
    monitor->addReceiver(g4("127.0.0.1"), std::nullopt);
    monitor->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return monitor->channelNames() == MicChannelNames{"Gtr"}; }));
    ASSERT_TRUE(waitFor([&] { return g4a.statusesSent >= 2; })); // heard with signal
    g4a.warnings = "RF_Mute";
    ASSERT_TRUE(waitFor([&] { return words(monitor->issues()) == Words{"Gtr Dropout"}; })) << monitor->issues() << g4a.commands.size() << g4a.isPushing();
    g4a.warnings = "OK";
    ASSERT_TRUE(waitFor([&] { return g4a.count("Push 60 500 7\r") >= 1 && monitor->issues().size() == 1; }));
    runEventLoop(50ms); // cleared now, held for 3 s of the manual clock
    EXPECT_EQ(words(monitor->issues()), Words{"Gtr Dropout"});

    monitor->setEnabled(false);
    EXPECT_TRUE(monitor->issues().empty());
    EXPECT_TRUE(monitor->channelNames().empty());
    ASSERT_TRUE(waitFor([&] { return g4a.count("Push 0 0 0\r") == 1; }));

    // Switching on again starts fresh, with a fresh roster.
    monitor->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return g4a.count("Name\r") == 2 && monitor->channelNames() == MicChannelNames{"Gtr"}; }));
    EXPECT_TRUE(monitor->issues().empty());
}

TEST_F(MicMonitorTest, SimulatedListsReplaceMonitoring)
{
    auto monitor = makeMonitor(nullptr, nullptr);
    MicIssue demo{"demo#3", "VARNOCK", Kind::dropout, clock.now()};
    monitor->simulate({demo}, MicChannelNames{"VARNOCK", "Vox"});
    EXPECT_EQ(monitor->issues(), MicIssues{demo});
    monitor->simulate({demo});
    EXPECT_EQ(monitor->channelNames(), (MicChannelNames{"VARNOCK", "Vox"})) << "no names given: kept";
    QSignalSpy changed(monitor.get(), &MicMonitor::issuesChanged);
    monitor->simulate({demo}, MicChannelNames{});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(monitor->channelNames().empty());

    monitor->addReceiver(g4("127.0.0.1"), std::nullopt);
    monitor->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return monitor->channelNames() == MicChannelNames{"Gtr"}; }));
    monitor->simulate({});
    EXPECT_FALSE(monitor->isEnabled());
    EXPECT_TRUE(monitor->channelNames().empty());
    ASSERT_TRUE(waitFor([&] { return g4a.count("Push 0 0 0\r") == 1; }));
}

TEST_F(MicMonitorTest, PasswordsLiveInTheRealSecretService)
{
    auto keychain = std::make_shared<KeychainSecretStore>(QString::fromLatin1(MicMonitor::kSecretService));
    auto probe = readSecret(*keychain, Uuid::random().toString());
    ASSERT_TRUE(probe) << "the secret service never answered";
    VIRURO_REQUIRE_SERVICE(probe->first != SecretStatus::unavailable, "no Secret Service on the session bus");

    MicReceiver vox = ewdx(ewdxa);
    makeMonitor(defaults, keychain)->addReceiver(vox, QStringLiteral("from the keychain"));
    // A store runs its jobs in order: this read follows the write.
    EXPECT_EQ(readSecret(*keychain, vox.key())->second, "from the keychain");

    // The next run has only the keychain to ask.
    defaults->flush();
    auto nextKeychain = std::make_shared<KeychainSecretStore>(QString::fromLatin1(MicMonitor::kSecretService));
    auto monitor = makeMonitor(std::make_shared<SettingsFile>(defaults->path()), nextKeychain);
    monitor->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return !ewdxa.requests.empty(); }));
    EXPECT_EQ(ewdxa.requests[0].headers.at("authorization"), "Basic " + QByteArray("api:from the keychain").toBase64());
    monitor->removeReceiver(vox.id);
    EXPECT_EQ(readSecret(*nextKeychain, vox.key())->first, SecretStatus::notFound);
}

TEST_F(MicMonitorTest, AReceiverThatStallsIsNotRespondingAndIsWatchedAgainWhenItAnswers)
{
    // Short enough to notice a stall within a wait, long enough for a loaded machine to get
    // through a handshake and its requests.
    options.ewdxTiming = EWDXClientTiming{100ms, 2000ms, 3000ms};
    auto monitor = makeMonitor(defaults, secrets);
    monitor->addReceiver(ewdx(ewdxa, "Rack A"), QStringLiteral("one"));
    monitor->setEnabled(true);
    nameChannel(ewdxa, "Vox");
    ASSERT_TRUE(waitFor([&] { return monitor->channelNames() == MicChannelNames{"Vox"}; }));

    // The receiver stops answering: its stream goes silent and every new connection hangs
    // before the TLS handshake.
    ewdxa.stopListening();
    SilentListener stalled;
    ASSERT_TRUE(stalled.listen(QHostAddress("127.0.0.1"), ewdxa.port()));
    ASSERT_TRUE(waitFor([&] { return words(monitor->issues()) == Words{"Rack A Not responding"}; })) << monitor->issues();
    ASSERT_TRUE(waitFor([&] { return stalled.accepted() >= 2; })) << "tried again while it stalls";

    stalled.close();
    ASSERT_TRUE(ewdxa.listen(QHostAddress("127.0.0.1"), ewdxa.port()));
    ASSERT_TRUE(waitFor([&] { return ewdxa.openStreams() == 1; }));
    ASSERT_TRUE(advanceUntil(Seconds(1), [&] { return monitor->issues().empty(); })) << monitor->issues();
}

// A receiver that has not answered since it was added raises no banner, as one switched
// off for the night must not, but its row in the settings says so once its first attempt
// has failed, until it answers. One that answered and then fell silent is not responding,
// with no such line.
TEST_F(MicMonitorTest, AReceiverThatNeverAnsweredSaysSoInTheSettingsOnlyUntilItAnswers)
{
    options.ewdxTiming = EWDXClientTiming{30ms, 2000ms, 3000ms}; // see above
    options.g4Timing.pushRenewalTicks = 5; // the G4 client asks again every 50 ms
    SilentListener stalled; // takes the connection and never begins TLS
    ASSERT_TRUE(stalled.listen(QHostAddress("127.0.0.4")));
    FakeEWDXReceiver late(firstCertificate()); // refuses until it listens again
    ASSERT_TRUE(late.listen(QHostAddress("127.0.0.5")));
    const quint16 latePort = late.port();
    late.stopListening();
    g4b.silent = true;

    auto monitor = makeMonitor(defaults, secrets);
    const MicReceiver bass = g4("127.0.0.2");
    const MicReceiver hanging{Uuid::random(), MicReceiver::Kind::ewdx, stalled.host(), "Hanging"};
    const MicReceiver refused = ewdx(late);
    monitor->addReceiver(bass, std::nullopt);
    monitor->addReceiver(hanging, QStringLiteral("one"));
    monitor->addReceiver(refused, QStringLiteral("two"));
    monitor->setEnabled(true);
    // EW-DX: refused at once, or given up at the request timeout.
    ASSERT_TRUE(waitFor([&] { return monitor->problems().size() == 2; }));
    EXPECT_EQ(monitor->problems().at(hanging.id), MicMonitor::kNoAnswerYet);
    EXPECT_EQ(monitor->problems().at(refused.id), MicMonitor::kNoAnswerYet);
    // G4: after the silence limit, by the clock, which has not moved yet.
    EXPECT_FALSE(monitor->problems().contains(bass.id));
    clock.advance(Seconds(6));
    ASSERT_TRUE(waitFor([&] { return monitor->problems().contains(bass.id); }));
    EXPECT_EQ(monitor->problems().at(bass.id), MicMonitor::kNoAnswerYet);
    EXPECT_TRUE(monitor->issues().empty()) << monitor->issues();
    defaults->flush();
    QFile file(defaults->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("No answer")) << "never stored";

    g4b.silent = false;
    ASSERT_TRUE(late.listen(QHostAddress("127.0.0.5"), latePort));
    ASSERT_TRUE(waitFor([&] { return monitor->problems().size() == 1; }));
    EXPECT_EQ(monitor->problems().at(hanging.id), MicMonitor::kNoAnswerYet);

    g4b.silent = true;
    ASSERT_TRUE(advanceUntil(Seconds(6), [&] { return words(monitor->issues()) == Words{"Bass Not responding"}; }))
        << monitor->issues();
    EXPECT_FALSE(monitor->problems().contains(bass.id));
}


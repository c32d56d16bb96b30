/*
 * Tests for the microphone receivers tab and its add-receiver sheet. MicSettingsTest builds a
 * MicMonitor over its own receivers file, an in-memory secret store and a clock that never
 * advances, then a MicSettings pane over the fixture's settings and that monitor. start() rebuilds
 * both, so a test can swap the secret store first. Tests drive the sheet by typing and key
 * presses, then check the monitor's receivers, the secret store and the written files, none of
 * which may hold a password. One test uses the system secret service and is skipped when it is
 * unavailable.
 */
#include <memory>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "ServiceGuard.h"
#include "SettingsFixture.h"
#include "TestAppearances.h"
#include "TextContrast.h"
#include "common/Clock.h"
#include "mics/MicMonitor.h"
#include "platform/KeychainSecretStore.h"
#include "views/common/DisplayColors.h"
#include "views/common/RoleLabel.h"
#include "views/settings/AddReceiverSheet.h"
#include "views/settings/MicSettings.h"

using namespace viruro;
using namespace viruro::test;

namespace {

using Kind = MicReceiver::Kind;

// The store answers through a callback, so this waits up to 20 seconds for it. An empty optional
// means no answer came in that time.
std::optional<std::pair<SecretStatus, QString>> readSecret(SecretStore& store, const MicReceiver& receiver)
{
    std::optional<std::pair<SecretStatus, QString>> result;
    store.read(QString::fromStdString(receiver.key()),
        [&](SecretStatus status, const QString& secret) { result = {status, secret}; });
    waitUntil([&] { return result.has_value(); }, std::chrono::seconds(20));
    return result;
}

// Every message of every category, debug included, while it exists.
class AllLogs {
public:
    AllLogs()
    {
        // Debug output is switched on for every category, so a password that leaks into a debug
        // message is caught too.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        // The handler is a captureless lambda, so it can only reach a static list. Clearing the
        // list here keeps out messages from an earlier AllLogs.
        messages() = {};
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { messages() << message; });
    }
    ~AllLogs()
    {
        // Restores the previous handler and clears the filter rules, so later tests log as they
        // did before.
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList& messages()
    {
        static QStringList all;
        return all;
    }

private:
    QtMessageHandler previous_;
};

// The Mics tab over the fixture's settings and a microphone monitor that keeps its
// receivers in a file of its own and its passwords in `micSecrets`.
struct MicSettingsTest : SettingsFixture {
    // Receivers go to mics.json in the fixture's folder, apart from the settings file that path()
    // names.
    std::shared_ptr<SettingsFile> micDefaults = std::make_shared<SettingsFile>(dir.filePath("mics.json"));
    std::shared_ptr<SecretStore> micSecrets = std::make_shared<MemorySecretStore>();
    // Stands still, so a G4 receiver that never answers never reaches its silence limit.
    ManualClock micClock;
    // The pane holds a reference to the monitor, so TearDown and start always destroy the pane
    // before the monitor.
    std::unique_ptr<MicMonitor> mics;
    std::unique_ptr<MicSettings> pane;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        start();
    }
    void TearDown() override
    {
        pane.reset();
        mics.reset();
        SettingsFixture::TearDown();
    }
    void start()
    {
        pane.reset();
        // The old pane was reset first because it refers to the monitor being replaced here.
        mics = std::make_unique<MicMonitor>(micDefaults, micSecrets, micClock);
        pane = std::make_unique<MicSettings>(*settings, *mics);
        // Shown so that visibility checks on the sheet and its fields match what a user would see.
        pane->show();
    }

    AddReceiverSheet& openSheet()
    {
        child<QPushButton>(*pane, "addReceiver").click();
        // Throws rather than returning, so a missing sheet fails the test instead of dereferencing
        // null.
        if (!pane->sheet())
            throw std::runtime_error("no sheet");
        return *pane->sheet();
    }
    // Types into the sheet's fields as the user would.
    static void type(QLineEdit* field, const QString& text) { typeKeys(*field, text); }
    // Neither the settings nor the receivers list holds `secret` once they are written.
    void expectInNoSettingsFile(const QByteArray& secret)
    {
        settings->flush();
        micDefaults->flush();
        // A file that cannot be opened, such as one never written, is skipped rather than failed.
        for (const QString& file : {micDefaults->path(), path()}) {
            QFile written(file);
            if (written.open(QIODevice::ReadOnly)) {
                EXPECT_FALSE(written.readAll().contains(secret)) << file.toStdString();
            }
        }
    }
    // The rows the pane shows, each as its lines of text.
    std::vector<QStringList> rows()
    {
        // Flushing pending deferred deletions first keeps rows already scheduled for deletion out
        // of the search.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<QStringList> shown;
        for (QWidget* row : pane->findChildren<QWidget*>(QStringLiteral("receiverRow"))) {
            QStringList lines;
            // A label that a row lacks, such as the problem line, is left out, so a row has two or
            // three lines.
            for (const char* name : {"receiverName", "receiverDetail", "receiverProblem"})
                if (auto* label = row->findChild<QLabel*>(QString::fromLatin1(name)))
                    lines << label->text();
            shown.push_back(lines);
        }
        return shown;
    }
};

} // namespace

TEST(AddReceiverSheetRules, AddNeedsAnAddressAndForEWDXAPassword)
{
    // No-break space. canAdd treats it as blank, so blank detection goes beyond ASCII whitespace.
    const QString nbsp = QString(QChar(0x00A0));
    struct Case {
        Kind kind;
        QString host;
        QString password;
        bool enabled;
    } cases[] = {
        {Kind::g4, "", "", false},
        {Kind::g4, " \t ", "", false},
        {Kind::g4, nbsp + " ", "", false},
        {Kind::g4, "10.0.0.7", "", true},
        // A line break is no blank.
        {Kind::g4, "\n", "", true},
        {Kind::ewdx, "10.0.0.7", "", false},
        {Kind::ewdx, " \t", "secret", false},
        // The password is not trimmed.
        {Kind::ewdx, "10.0.0.7", "   ", true},
        {Kind::ewdx, "10.0.0.7", "secret", true},
    };
    // EW-DX needs both a non-blank host and a non-empty password. G4 needs only the host.
    for (const Case& c : cases)
        EXPECT_EQ(AddReceiverSheet::canAdd(c.kind, c.host, c.password), c.enabled)
            << "host '" << c.host.toStdString() << "' password '" << c.password.toStdString() << "'";

    EXPECT_EQ(AddReceiverSheet::trimmedHost(" \t10.0.0.7 \t"), "10.0.0.7");
    EXPECT_EQ(AddReceiverSheet::trimmedHost(nbsp + "rx-a" + nbsp), "rx-a");
    // With a line break at either end nothing is trimmed, not even the space before the final
    // break.
    EXPECT_EQ(AddReceiverSheet::trimmedHost("\nrx-a \n"), "\nrx-a \n");
    EXPECT_EQ(AddReceiverSheet::trimmedHost("rack a.local"), "rack a.local");
}

TEST_F(MicSettingsTest, TheSheetAddsAReceiverWithItsPasswordInTheSecretStoreOnly)
{
    AddReceiverSheet& sheet = openSheet();
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.parentWidget(), pane.get());
    // A fresh sheet: EW-DX and every field empty.
    EXPECT_EQ(sheet.kind(), Kind::ewdx);
    EXPECT_EQ(items(*sheet.kindPicker()), (QStringList{"ew G4", "EW-DX"}));
    EXPECT_TRUE(sheet.hostField()->text().isEmpty());
    EXPECT_FALSE(sheet.passwordField()->isHidden());
    EXPECT_EQ(sheet.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(sheet.addButton()->isEnabled());

    type(sheet.hostField(), " 10.0.0.7\t");
    EXPECT_FALSE(sheet.addButton()->isEnabled()) << "EW-DX needs its password";
    type(sheet.labelField(), " Rack A ");
    type(sheet.passwordField(), "hunter2 ok");
    ASSERT_TRUE(sheet.addButton()->isEnabled());
    sheet.addButton()->click();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);

    ASSERT_EQ(mics->receivers().size(), 1U);
    const MicReceiver added = mics->receivers()[0];
    EXPECT_EQ(added.kind, Kind::ewdx);
    EXPECT_EQ(added.host, "10.0.0.7");
    EXPECT_EQ(added.label, " Rack A ");
    EXPECT_EQ(readSecret(*micSecrets, added)->second, "hunter2 ok");
    expectInNoSettingsFile("hunter2");
    // The next sheet starts afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(openSheet().passwordField()->text().isEmpty());
}

TEST_F(MicSettingsTest, SwitchingToG4HidesThePasswordAndAddsWithoutOne)
{
    AddReceiverSheet& sheet = openSheet();
    const QString ewdxHelp = sheet.helpText();
    type(sheet.passwordField(), "typed first");
    // Index 0 is ew G4 and index 1 is EW-DX, the order the picker lists them in.
    choose(*sheet.kindPicker(), 0);
    EXPECT_EQ(sheet.kind(), Kind::g4);
    EXPECT_TRUE(sheet.passwordField()->isHidden());
    EXPECT_EQ(sheet.helpText(), AddReceiverSheet::help(Kind::g4));
    EXPECT_NE(sheet.helpText(), ewdxHelp);
    choose(*sheet.kindPicker(), 1);
    EXPECT_FALSE(sheet.passwordField()->isHidden());
    // Hiding the password field keeps its text, so switching back restores it. The G4 receiver
    // added below still gets no secret.
    EXPECT_EQ(sheet.passwordField()->text(), "typed first");
    EXPECT_EQ(sheet.helpText(), ewdxHelp);

    choose(*sheet.kindPicker(), 0);
    type(sheet.hostField(), "10.0.0.8");
    ASSERT_TRUE(sheet.addButton()->isEnabled());
    sheet.addButton()->click();
    ASSERT_EQ(mics->receivers().size(), 1U);
    EXPECT_EQ(mics->receivers()[0].kind, Kind::g4);
    EXPECT_EQ(readSecret(*micSecrets, mics->receivers()[0])->first, SecretStatus::notFound);
}

TEST_F(MicSettingsTest, ReturnAddsOnlyWhenAddIsEnabledAndEscapeCancels)
{
    AddReceiverSheet& sheet = openSheet();
    choose(*sheet.kindPicker(), 0);
    // A blank host leaves Add disabled, so Return does nothing and the sheet stays open.
    type(sheet.hostField(), "  ");
    pressKey(*sheet.hostField(), Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(mics->receivers().empty());
    type(sheet.hostField(), "10.0.0.9");
    pressKey(*sheet.hostField(), Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_EQ(mics->receivers().size(), 1U);
    EXPECT_EQ(mics->receivers()[0].host, "10.0.0.9");

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AddReceiverSheet& next = openSheet();
    choose(*next.kindPicker(), 0);
    type(next.hostField(), "10.0.0.10");
    pressKey(*next.hostField(), Qt::Key_Escape);
    EXPECT_FALSE(next.isVisible());
    EXPECT_EQ(mics->receivers().size(), 1U);
}

TEST_F(MicSettingsTest, ReceiverRowsShowNameKindAddressAndProblemAndRemoveAtOnce)
{
    EXPECT_FALSE(child<QLabel>(*pane, "noReceivers").isHidden());
    EXPECT_TRUE(rows().empty());

    // Monitoring is switched on: the G4 client sends to its address, which stays on this machine.
    const MicReceiver rack{Uuid::random(), Kind::g4, "127.0.0.7", "Rack A"};
    const MicReceiver bare{Uuid::random(), Kind::ewdx, "rx-b.local", ""};
    mics->addReceiver(rack, std::nullopt);
    // An empty password is stored too, and the receiver then asks for one.
    mics->addReceiver(bare, QString());
    mics->setEnabled(true);
    // The EW-DX client reports its problem asynchronously, so the test waits until the monitor
    // records one for bare.
    ASSERT_TRUE(waitUntil([&] { return mics->problems().count(bare.id) == 1; }, viruro::test::patience));

    EXPECT_TRUE(child<QLabel>(*pane, "noReceivers").isHidden());
    // A receiver with an empty label shows its host as its name. The detail line joins kind and
    // host.
    EXPECT_EQ(rows(), (std::vector<QStringList>{{"Rack A", "ew G4 · 127.0.0.7"},
                          {"rx-b.local", "EW-DX · rx-b.local", "Enter the 3rd Party Access password."}}));
    auto* problem = pane->findChild<RoleLabel*>(QStringLiteral("receiverProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->role(), ColorRole::orange);
    // Resized and laid out so the grabbed images show the rows at a fixed size.
    pane->resize(480, 480);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // In each test appearance, the problem label must reach the minimum text contrast over its
    // background.
    for (const auto& [appearance, palette] : appearances()) {
        const AppearanceScope scope(palette);
        keepRender(pane->grab().toImage(), QStringLiteral("settings-mics-problem-%1.png").arg(appearance));
        EXPECT_GE(contrastOnBackground(*problem), DisplayColors::textContrast) << appearance.toStdString();
    }

    auto removeButtons = pane->findChildren<QPushButton*>(QStringLiteral("removeReceiver"));
    ASSERT_EQ(removeButtons.size(), 2);
    // Removal takes effect at once. The receiver and its recorded problem are gone without waiting
    // on the event loop.
    removeButtons[1]->click();
    EXPECT_EQ(mics->receivers(), (MicReceivers{rack}));
    EXPECT_EQ(mics->problems().count(bare.id), 0U);
    EXPECT_EQ(rows(), (std::vector<QStringList>{{"Rack A", "ew G4 · 127.0.0.7"}}));
    pane->findChildren<QPushButton*>(QStringLiteral("removeReceiver"))[0]->click();
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(child<QLabel>(*pane, "noReceivers").isHidden());
    // Switches monitoring off so no receiver client keeps running past the test.
    mics->setEnabled(false);
}

TEST_F(MicSettingsTest, DropoutWarningsOffGreyOutTheBatterySwitchButKeepItsValue)
{
    auto& monitoring = child<QCheckBox>(*pane, "micMonitoring");
    auto& battery = child<QCheckBox>(*pane, "micLowBattery");
    EXPECT_TRUE(monitoring.isChecked());
    EXPECT_TRUE(battery.isEnabled());
    EXPECT_TRUE(battery.isChecked());
    // Switching monitoring off disables the battery checkbox but leaves both its check mark and
    // the stored value on.
    monitoring.click();
    EXPECT_FALSE(settings->micMonitoringEnabled());
    EXPECT_FALSE(battery.isEnabled());
    EXPECT_TRUE(battery.isChecked());
    EXPECT_TRUE(settings->micLowBatteryWarnings());
    monitoring.click();
    battery.click();
    EXPECT_FALSE(settings->micLowBatteryWarnings());
    EXPECT_FALSE(open()->micLowBatteryWarnings());
}

TEST_F(MicSettingsTest, APasswordTypedInTheSheetReachesTheRealSecretServiceAndNothingElse)
{
    auto keychain = std::make_shared<KeychainSecretStore>(QString::fromLatin1(MicMonitor::kSecretService));
    const MicReceiver probe{Uuid::random(), Kind::ewdx, "probe", ""};
    // Reading a random receiver's secret probes the service. The test fails if no answer comes and
    // is skipped if the service reports unavailable.
    const auto answer = readSecret(*keychain, probe);
    ASSERT_TRUE(answer) << "the secret service never answered";
    VIRURO_REQUIRE_SERVICE(answer->first != SecretStatus::unavailable, "no Secret Service on the session bus");
    // The real store replaces the in-memory one, and start() rebuilds the monitor and pane over
    // it.
    micSecrets = keychain;
    start();

    // Capture starts before the sheet opens, so every message from adding and connecting is
    // searched for the password.
    AllLogs logs;
    AddReceiverSheet& sheet = openSheet();
    type(sheet.hostField(), "127.0.0.1");
    type(sheet.passwordField(), "only-in-the-keychain");
    sheet.addButton()->click();
    ASSERT_EQ(mics->receivers().size(), 1U);
    const MicReceiver added = mics->receivers()[0];
    // Its client takes the password from the store and tries the receiver.
    mics->setEnabled(true);
    // 300 ms of event loop gives the client time to read the password and try the receiver at
    // 127.0.0.1.
    runEventLoop(std::chrono::milliseconds(300));
    mics->setEnabled(false);

    // Another store, as the next run would have.
    KeychainSecretStore nextRun(QString::fromLatin1(MicMonitor::kSecretService));
    EXPECT_EQ(readSecret(nextRun, added), (std::pair{SecretStatus::ok, QStringLiteral("only-in-the-keychain")}));
    expectInNoSettingsFile("only-in-the-keychain");
    EXPECT_TRUE(AllLogs::messages().filter(QStringLiteral("only-in-the-keychain")).isEmpty());
    // Removing the receiver must also delete its secret from the service.
    mics->removeReceiver(added.id);
    EXPECT_EQ(readSecret(nextRun, added)->first, SecretStatus::notFound);
}

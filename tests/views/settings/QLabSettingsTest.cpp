/*
 * Tests for the QLabSettings pane: static text helpers for ports and the reconnect button, and a
 * pane built over the fixture's settings and a QLabClient. Fields are edited through type(), which
 * emits textEdited after each character as real typing would. Tests check that settings follow
 * each keystroke, that widgets follow settings changed in code, and that the passcode reaches the
 * secret store only on editingFinished. The client's state is driven by simulate or by a local TCP
 * server.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "SettingsFixture.h"
#include "qlab/QLabClient.h"
#include "views/settings/QLabSettings.h"

using namespace viruro;
using namespace viruro::test;

namespace {

struct QLabPane : SettingsFixture {
    QLabClient qlab{AppClock::shared()};
    std::unique_ptr<QLabSettings> pane;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        pane = std::make_unique<QLabSettings>(*settings, qlab);
    }
    template <typename T> T& get(const char* name) { return child<T>(*pane, name); }
    // Types `text` into `field` as the user would, keystroke by keystroke.
    static void type(QLineEdit& field, const QString& text)
    {
        // clear() does not emit textEdited, so the field empties without writing to the settings.
        // Each later insert is then reported as an edit.
        field.clear();
        for (const QChar c : text) {
            field.insert(QString(c));
            emit field.textEdited(field.text());
        }
    }
};

} // namespace

TEST(QLabTexts, PortsReadAndShowWithoutGrouping)
{
    // German grouping would write 53.000. The port is shown without grouping, and a grouped string
    // is refused.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(QLabSettings::portText(53000), "53000");
    EXPECT_EQ(QLabSettings::parsePort(QStringLiteral("53000")), 53000);
    EXPECT_EQ(QLabSettings::parsePort(QStringLiteral("53.000")), std::nullopt);
    EXPECT_EQ(QLabSettings::parsePort(QStringLiteral("5300x")), std::nullopt);
    EXPECT_EQ(QLabSettings::parsePort(QString()), std::nullopt);
    // The store keeps any number; the client clamps it.
    EXPECT_EQ(QLabSettings::parsePort(QStringLiteral("99999")), 99999);
    QLocale::setDefault(QLocale::c());
}

TEST(QLabTexts, ReconnectIsOfferedWhileMonitoringAndNotConnected)
{
    using State = QLabClient::State;
    // While monitoring is on, Reconnect is offered in every state except connected.
    for (State state : {State::off, State::connecting, State::noWorkspace, State::passcodeRequired,
             State::disconnected})
        EXPECT_TRUE(QLabSettings::showsReconnect(true, state)) << int(state);
    EXPECT_FALSE(QLabSettings::showsReconnect(true, State::connected));
    EXPECT_FALSE(QLabSettings::showsReconnect(false, State::disconnected));
}

TEST_F(QLabPane, MonitoringOffDisablesHostAndPortAndHidesReconnect)
{
    auto& host = get<QLineEdit>("qlabHost");
    auto& port = get<QLineEdit>("qlabPort");
    auto& reconnect = get<QPushButton>("reconnect");
    EXPECT_EQ(host.placeholderText(), settings->qlabHost());
    EXPECT_EQ(port.text(), "53000");
    // simulate sets the client's state without any network. Disconnected makes Reconnect appear.
    qlab.simulate(QLabClient::State::disconnected, std::nullopt, {});
    EXPECT_FALSE(reconnect.isHidden());

    // Unchecking monitoring is stored, disables the address fields and hides Reconnect whatever
    // the client's state.
    get<QCheckBox>("qlabEnabled").click();
    EXPECT_FALSE(open()->qlabEnabled());
    EXPECT_FALSE(host.isEnabled());
    EXPECT_FALSE(port.isEnabled());
    EXPECT_TRUE(reconnect.isHidden());

    settings->setQlabEnabled(true);
    EXPECT_TRUE(host.isEnabled());
    qlab.simulate(QLabClient::State::connected, std::nullopt, {});
    EXPECT_TRUE(reconnect.isHidden());
    qlab.simulate(QLabClient::State::passcodeRequired, std::nullopt, {});
    EXPECT_FALSE(reconnect.isHidden());
}

TEST_F(QLabPane, FieldsWriteOnEveryKeystrokeAndFollowTheSettings)
{
    auto& host = get<QLineEdit>("qlabHost");
    auto& port = get<QLineEdit>("qlabPort");
    type(host, QStringLiteral(" studio.local"));
    EXPECT_EQ(settings->qlabHost(), " studio.local");
    settings->setQlabHost(QStringLiteral("fohmac"));
    EXPECT_EQ(host.text(), "fohmac");

    type(port, QStringLiteral("5301"));
    EXPECT_EQ(settings->qlabPort(), 5301);
    EXPECT_EQ(port.text(), "5301");
    // The settings keep the leading digits, 53, while the field keeps what was typed.
    // editingFinished then rewrites the field to the stored value.
    type(port, QStringLiteral("53x"));
    EXPECT_EQ(settings->qlabPort(), 53);
    EXPECT_EQ(port.text(), "53x");
    emit port.editingFinished();
    EXPECT_EQ(port.text(), "53");
    settings->setQlabPort(60000);
    EXPECT_EQ(port.text(), "60000");
    EXPECT_EQ(open()->qlabPort(), 60000);
}

TEST_F(QLabPane, AdvancedHoldsWorkspaceAndAMaskedPasscodeKeptOutOfTheSettingsFile)
{
    auto& workspace = get<QLineEdit>("qlabWorkspace");
    auto& passcode = get<QLineEdit>("qlabPasscode");
    // The advanced fields start collapsed, and they stay enabled even with monitoring off.
    EXPECT_FALSE(workspace.isVisibleTo(pane.get()));
    settings->setQlabEnabled(false);
    EXPECT_TRUE(workspace.isEnabled());
    EXPECT_TRUE(passcode.isEnabled());
    EXPECT_EQ(workspace.placeholderText(), "First open workspace");
    EXPECT_EQ(passcode.placeholderText(), "None");
    EXPECT_EQ(passcode.echoMode(), QLineEdit::Password);

    type(workspace, QStringLiteral("Act 2"));
    type(passcode, QStringLiteral("8642"));
    EXPECT_EQ(settings->qlabWorkspace(), "Act 2");
    EXPECT_EQ(settings->qlabPasscode(), "8642");
    // The keychain hears of the passcode once the typing is done, not with every key.
    auto stored = [&] {
        std::optional<QString> secret;
        secrets->read(AppSettings::kPasscodeAccount, [&](SecretStatus status, const QString& text) {
            if (status == SecretStatus::ok)
                secret = text;
        });
        // Processing events lets a callback that answers later run before secret is returned.
        QCoreApplication::processEvents();
        return secret;
    };
    EXPECT_EQ(stored(), std::nullopt);
    emit passcode.editingFinished();
    EXPECT_EQ(stored(), "8642");
    settings->flush();
    // The settings file must not contain the passcode, even after a flush.
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("8642"));
}

TEST_F(QLabPane, TimecodeRateAndDanteSettings)
{
    auto& rate = get<QComboBox>("timecodeRate");
    EXPECT_EQ(items(rate), (QStringList{"24 fps", "25 fps", "30 fps", "30 fps drop", "23.976 fps", "24.975 fps",
                               "29.97 fps", "29.97 fps drop"}));
    EXPECT_EQ(rate.currentText(), "25 fps");
    // Index 7 is "29.97 fps drop", the last entry in the list above.
    choose(rate, 7);
    EXPECT_EQ(open()->timecodeFallbackRate(), TimecodeRate::fps2997Drop);

    auto& dante = get<QCheckBox>("danteMonitoring");
    auto& flash = get<QCheckBox>("danteFlash");
    // As with the battery switch, the dependent flash checkbox is disabled but keeps its value.
    dante.click();
    EXPECT_FALSE(settings->danteMonitoringEnabled());
    EXPECT_FALSE(flash.isEnabled());
    EXPECT_TRUE(flash.isChecked());
    settings->setDanteMonitoringEnabled(true);
    EXPECT_TRUE(flash.isEnabled());
    flash.click();
    EXPECT_FALSE(open()->danteDropoutFlash());
}

TEST_F(QLabPane, ReconnectOpensANewConnectionAtOnce)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The port belongs to a listening local server. The assert ensures configure has not already
    // left the client connecting, so the final check reflects the click.
    qlab.configure(true, QStringLiteral("127.0.0.1"), server.serverPort(), {}, {});
    ASSERT_NE(qlab.state(), QLabClient::State::connecting);
    auto& reconnect = get<QPushButton>("reconnect");
    ASSERT_FALSE(reconnect.isHidden());
    reconnect.click();
    EXPECT_EQ(qlab.state(), QLabClient::State::connecting);
}

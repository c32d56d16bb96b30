#include <QTemporaryDir>

#include "AppModelFixture.h"
#include "fakes/MemorySecretStore.h"
#include "mics/MicMonitor.h"
#include "platform/SettingsFile.h"

namespace viruro::test {
namespace {

using Mode = AppModel::Mode;
using AppModelMicsTest = AppModelFixture;

TEST_F(AppModelMicsTest, DemoShowsTheSampleDropoutWithoutMonitoring)
{
    make(Mode::demo);
    model->sources().start();
    const MicIssues& issues = model->mics().issues();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (MicIssue{"demo#3", "VARNOCK", MicIssue::Kind::dropout, clock.now()}));
    EXPECT_FALSE(model->mics().isEnabled());

    // Toggling the setting in demo mode leaves the sample in place.
    settings->setMicMonitoringEnabled(false);
    turn();
    EXPECT_EQ(model->mics().issues().size(), 1u);
    EXPECT_FALSE(model->display().showsMicAlerts());
}

TEST_F(AppModelMicsTest, LiveMonitoringFollowsTheMicrophoneSettings)
{
    QTemporaryDir folder;
    auto defaults = std::make_shared<SettingsFile>(folder.filePath("settings.json"));
    AppModelEnvironment environment;
    environment.settingsFile = defaults;
    environment.micSecrets = std::make_shared<MemorySecretStore>();
    make(Mode::live, [](AppSettings& s) { s.setMicLowBatteryWarnings(false); }, std::move(environment));
    model->sources().start();
    EXPECT_TRUE(model->mics().isEnabled());
    EXPECT_FALSE(model->mics().warnsAboutLowBattery());

    settings->setMicMonitoringEnabled(false);
    settings->setMicLowBatteryWarnings(true);
    turn();
    EXPECT_FALSE(model->mics().isEnabled());
    EXPECT_TRUE(model->mics().warnsAboutLowBattery());

    // Receivers go to the settings file given to the model.
    // (Its client starts below and sends to the address, which stays on this machine.)
    model->mics().addReceiver(MicReceiver{Uuid::random(), MicReceiver::Kind::g4, "127.0.0.9", ""}, std::nullopt);
    EXPECT_TRUE(defaults->contains(QString::fromLatin1(MicMonitor::kReceiversKey)));

    settings->setMicMonitoringEnabled(true);
    turn();
    EXPECT_TRUE(model->mics().isEnabled());
    // Leaving the crew-secondary role empties the mirrored lists, then restarts the source.
    model->mics().simulate({}, MicChannelNames{});
    EXPECT_FALSE(model->mics().isEnabled());
    model->sources().startMicrophones();
    EXPECT_TRUE(model->mics().isEnabled());
}

TEST_F(AppModelMicsTest, InertModelKeepsNoReceivers)
{
    make(Mode::inert);
    model->sources().start();
    EXPECT_FALSE(model->mics().isEnabled());
    model->sources().startMicrophones();
    EXPECT_FALSE(model->mics().isEnabled());
    EXPECT_TRUE(model->mics().issues().empty());
}

} // namespace
} // namespace viruro::test

/*
 * Tests the audio settings pane against a scripted backend that lists two inputs, Beta (id 2, the
 * default, two channels, three rates) and Alpha (id 1, one channel, two rates), with an AudioInput
 * built over them before each pane. The tests find the pane's combo boxes by object name. They
 * check what each box lists, which item is chosen, and whether it is enabled or hidden as the
 * devices, the default and the stored settings change. Device and channel choices go to the
 * settings file and are read back through open(), while rate choices go to the backend. Rate
 * titles and footers are checked through the pane's static helpers.
 */
#include <QComboBox>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include "../audio/ScriptedAudioBackend.h"
#include "SettingsFixture.h"
#include "audio/AudioInput.h"
#include "measurement/MeasurementPipeline.h"
#include "views/settings/AudioSettings.h"
#include "views/settings/SettingsSection.h"

using namespace viruro;
using namespace viruro::test;

namespace {

// Fields are built in record order: id, uid, display name, channel count, current rate, then
// supported rates, with both strings read as Latin-1.
AudioInputDevice inputDevice(std::uint32_t id, const char* uid, const char* name, int channels, double rate,
    std::vector<double> rates)
{
    return {id, QString::fromLatin1(uid), QString::fromLatin1(name), channels, rate, std::move(rates)};
}

struct AudioPane : SettingsFixture {
    ScriptedAudioBackend* backend = nullptr;
    std::unique_ptr<AudioInput> audio;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto scripted = std::make_unique<ScriptedAudioBackend>();
        backend = scripted.get();
        // Beta is listed before Alpha here, yet the pane lists Alpha first, so the pane's order is
        // not the backend's.
        backend->devices = {inputDevice(2, "beta", "Beta", 2, 44100, {44100, 48000, 96000}),
            inputDevice(1, "alpha", "Alpha", 1, 48000, {44100, 48000})};
        backend->defaultID = 2;
        audio = std::make_unique<AudioInput>(
            std::move(scripted), std::make_shared<MeasurementPipeline>(AppClock::shared()),
            std::chrono::milliseconds(0));
        // This copies the scripted list into AudioInput, and the pane is built after it. Later
        // edits to the backend only reach the pane once this runs again.
        audio->refreshDevices();
    }
};

} // namespace

TEST(AudioTexts, SampleRatesReadAsKilohertzInTheLocale)
{
    // The default locale is set for each check and put back to C at the end, so later tests are
    // not formatted in German.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(AudioSettings::sampleRateTitle(44100), "44.1 kHz");
    EXPECT_EQ(AudioSettings::sampleRateTitle(48000), "48 kHz");
    EXPECT_EQ(AudioSettings::sampleRateTitle(192000), "192 kHz");
    // 22050 Hz is 22.05 kHz, which shows as 22.1, so titles keep one decimal and drop a trailing
    // zero, as in 48 kHz.
    EXPECT_EQ(AudioSettings::sampleRateTitle(22050), "22.1 kHz");
    // Channel titles are zero-based: index 0 reads "Channel 1".
    EXPECT_EQ(AudioSettings::channelTitle(0), "Channel 1");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(AudioSettings::sampleRateTitle(44100), "44,1 kHz");
    QLocale::setDefault(QLocale::c());
}

TEST_F(AudioPane, SystemDefaultFollowsTheDefaultInputOrTheFirstDevice)
{
    AudioSettings pane(*settings, *audio);
    auto& devices = child<QComboBox>(pane, "inputDevice");
    auto& channel = child<QComboBox>(pane, "inputChannel");
    auto& rate = child<QComboBox>(pane, "sampleRate");
    // "--" stands for the separator between System Default and the devices.
    EXPECT_EQ(items(devices), (QStringList{"System Default", "--", "Alpha", "Beta"}));
    EXPECT_EQ(devices.currentIndex(), 0);
    // The default input is Beta: two channels and three rates.
    EXPECT_EQ(items(channel), (QStringList{"Channel 1", "Channel 2"}));
    EXPECT_TRUE(channel.isEnabled());
    EXPECT_EQ(channel.currentIndex(), 0);
    EXPECT_FALSE(rate.isHidden());
    EXPECT_EQ(items(rate), (QStringList{"44.1 kHz", "48 kHz", "96 kHz"}));
    // The shown rate is the default device's current rate, 44100 for Beta.
    EXPECT_EQ(rate.currentText(), "44.1 kHz");

    // A default that is not listed leaves the first device: Alpha, one channel.
    backend->defaultID = 9;
    // Id 9 matches no listed device, so System Default resolves to the first listed device, Alpha,
    // with one channel at 48000.
    audio->refreshDevices();
    pane.show();
    EXPECT_EQ(items(channel), (QStringList{"Channel 1"}));
    // With a single channel there is nothing to pick, so the box is disabled.
    EXPECT_FALSE(channel.isEnabled());
    EXPECT_EQ(rate.currentText(), "48 kHz");
}

TEST_F(AudioPane, ChoicesWriteTheSettingsAndStoredValuesShowAsTheyAre)
{
    AudioSettings pane(*settings, *audio);
    auto& devices = child<QComboBox>(pane, "inputDevice");
    auto& channel = child<QComboBox>(pane, "inputChannel");
    // Each choice is stored at once, and the settings reopened from disk read back "beta" and
    // channel 1.
    choose(devices, devices.findText("Beta"));
    choose(channel, 1);
    auto reopened = open();
    EXPECT_EQ(reopened->inputDeviceUID(), "beta");
    EXPECT_EQ(reopened->inputChannel(), 1);
    EXPECT_EQ(devices.currentText(), "Beta");

    // A channel beyond the device matches no option and stays stored.
    settings->setInputChannel(5);
    // Channel 5 on a two-channel device selects nothing (index -1), and the stored value is left
    // alone.
    EXPECT_EQ(channel.currentIndex(), -1);
    EXPECT_EQ(settings->inputChannel(), 5);

    // A saved device that is gone stays the choice, with nothing to pick beneath it.
    settings->setInputDeviceUID(QStringLiteral("unplugged"));
    // A stored uid with no matching device gets an "Unavailable Device" entry at the end of the
    // list, and that entry is selected.
    EXPECT_EQ(items(devices).last(), "Unavailable Device");
    EXPECT_EQ(devices.currentText(), "Unavailable Device");
    EXPECT_FALSE(channel.isEnabled());
    EXPECT_TRUE(child<QComboBox>(pane, "sampleRate").isHidden());
    EXPECT_EQ(settings->inputDeviceUID(), "unplugged");

    settings->setInputDeviceUID(QStringLiteral("alpha"));
    // Once a listed uid is stored, the placeholder entry is removed.
    EXPECT_FALSE(items(devices).contains("Unavailable Device"));
}

TEST_F(AudioPane, WithoutDevicesOnlyTheSystemDefaultIsOffered)
{
    // With no devices at all, the separator is dropped along with the device entries.
    backend->devices.clear();
    audio->refreshDevices();
    AudioSettings pane(*settings, *audio);
    EXPECT_EQ(items(child<QComboBox>(pane, "inputDevice")), (QStringList{"System Default"}));
    EXPECT_FALSE(child<QComboBox>(pane, "inputChannel").isEnabled());
    EXPECT_TRUE(child<QComboBox>(pane, "sampleRate").isHidden());
}

TEST_F(AudioPane, ChoosingARateAsksTheAudioInputAndShowsWhatTheDeviceHas)
{
    // The input is started on the system default (empty uid, channel 0), so that rate choices
    // reach a running device.
    audio->start(QString(), 0);
    ASSERT_EQ(audio->status(), AudioInput::Status::running);
    // The backend takes only these two rates, so the 96000 request below is refused.
    backend->acceptedRates = {44100, 48000};
    AudioSettings pane(*settings, *audio);
    auto& rate = child<QComboBox>(pane, "sampleRate");

    choose(rate, rate.findText("48 kHz"));
    // Each write records the requested rate and the device id. Id 2 is Beta, the default.
    EXPECT_EQ(backend->rateWrites.back(), (std::pair<double, std::uint32_t>{48000, 2}));
    EXPECT_EQ(rate.currentText(), "48 kHz");

    choose(rate, rate.findText("96 kHz"));
    EXPECT_EQ(backend->rateWrites.back().first, 96000);
    // 96000 was requested but refused, so the box falls back to what the device reports, still 48
    // kHz.
    EXPECT_EQ(rate.currentText(), "48 kHz");
    // The rate is the device's, not a setting: nothing was written.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(AudioPane, FooterFollowsTheRecordingSetting)
{
    AudioSettings pane(*settings, *audio);
    auto* section = pane.findChild<SettingsSection*>();
    // Fresh settings record sessions, so the section shows footer(true).
    EXPECT_EQ(section->footer(), AudioSettings::footer(true));
    EXPECT_TRUE(section->footer().startsWith("Audio is analysed in real time. It's recorded only during a session"));
    // Turning recording off swaps the footer for the never-recorded text at once.
    settings->setRecordsSessions(false);
    EXPECT_EQ(section->footer(), "Audio is analysed in real time and never recorded.");
}

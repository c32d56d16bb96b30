/*
 * Builds the audio pane's device, channel and sample-rate pickers and rebuilds all three from the
 * audio input and the settings on each refresh. Choosing a device or channel only writes the
 * settings, whose change signals then trigger refresh; choosing a rate goes straight to the audio
 * input and refreshes immediately. refresh also runs when the device list or the recording setting
 * changes and each time the pane is shown, after the devices are re-read. Every list is cleared
 * and refilled rather than patched, and the current item is then found by its stored data.
 */
#include "views/settings/AudioSettings.h"

#include <cmath>

#include <QComboBox>
#include <QLocale>

#include "audio/AudioInput.h"
#include "model/AppSettings.h"
#include "views/settings/SettingsSection.h"

namespace viruro {

AudioSettings::AudioSettings(AppSettings& settings, AudioInput& audio, QWidget* parent)
    : SettingsForm(parent), settings_(settings), audio_(audio)
{
    section_ = addSection();
    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("inputDevice"));
    section_->addRow(QStringLiteral("Input Device"), device_);
    // activated fires only on a user's choice, not on the setCurrentIndex calls in refresh, so
    // rebuilding the lists never writes the settings back.
    connect(device_, &QComboBox::activated, this, &AudioSettings::chooseDevice);

    channel_ = new QComboBox(this);
    channel_->setObjectName(QStringLiteral("inputChannel"));
    section_->addRow(QStringLiteral("Input Channel"), channel_);
    connect(channel_, &QComboBox::activated, this,
        [this](int index) { settings_.setInputChannel(channel_->itemData(index).toLongLong()); });

    sampleRate_ = new QComboBox(this);
    sampleRate_->setObjectName(QStringLiteral("sampleRate"));
    section_->addRow(QStringLiteral("Sample Rate"), sampleRate_);
    connect(sampleRate_, &QComboBox::activated, this, [this](int index) {
        audio_.setSampleRate(sampleRate_->itemData(index).toDouble());
        // A device that refused the rate keeps showing the one it has.
        refresh();
    });

    connect(&audio_, &AudioInput::devicesChanged, this, &AudioSettings::refresh);
    connect(&settings_, &AppSettings::inputDeviceUIDChanged, this, &AudioSettings::refresh);
    connect(&settings_, &AppSettings::inputChannelChanged, this, &AudioSettings::refresh);
    connect(&settings_, &AppSettings::recordsSessionsChanged, this, &AudioSettings::refresh);
    refresh();
}

int AudioSettings::channelOptionCount(const std::optional<AudioInputDevice>& device)
{
    // A mono device, or no resolved device, gives one option ("Channel 1") with the picker
    // disabled; an eight-channel device gives eight.
    return channelPickerEnabled(device) ? device->inputChannels : 1;
}

bool AudioSettings::channelPickerEnabled(const std::optional<AudioInputDevice>& device)
{
    return device && device->inputChannels >= 2;
}

QString AudioSettings::channelTitle(qint64 index)
{
    // Stored indices start at zero and shown ones at one, with the number formatted for the
    // locale.
    return QStringLiteral("Channel %1").arg(QLocale().toString(index + 1));
}

QString AudioSettings::sampleRateTitle(double rate)
{
    // The rate is rounded to the nearest 100 Hz and then expressed in kHz: 44100 gives 441 / 10 =
    // 44.1 with one decimal, and 48000 gives 48 with none.
    const double kilohertz = std::round(rate / 100) / 10;
    const int decimals = kilohertz == std::round(kilohertz) ? 0 : 1;
    return QLocale().toString(kilohertz, 'f', decimals) + QStringLiteral(" kHz");
}

QString AudioSettings::footer(bool recordsSessions)
{
    return recordsSessions ? QStringLiteral("Audio is analysed in real time. It's recorded only during a session, for "
                                            "replay, and stays on this computer.")
                           : QStringLiteral("Audio is analysed in real time and never recorded.");
}

void AudioSettings::showEvent(QShowEvent* event)
{
    SettingsForm::showEvent(event);
    audio_.refreshDevices();
    // The default input may have moved without the list changing.
    refresh();
}

void AudioSettings::chooseDevice(int index)
{
    // The System Default item holds an empty string, which is a valid value and stores the
    // default; a separator has no data and is ignored.
    const QVariant uid = device_->itemData(index);
    if (uid.isValid())
        settings_.setInputDeviceUID(uid.toString());
}

void AudioSettings::refresh()
{
    const QString savedUID = settings_.inputDeviceUID();
    const std::vector<AudioInputDevice>& devices = audio_.devices();
    // The device the saved UID resolves to, if any, determines the channel and rate lists below.
    const std::optional<AudioInputDevice> device = audio_.resolvedDevice(savedUID);

    device_->clear();
    device_->addItem(QStringLiteral("System Default"), QString());
    // The separator appears only when there are listed devices to set apart from System Default.
    if (!devices.empty())
        device_->insertSeparator(device_->count());
    bool savedIsListed = false;
    for (const AudioInputDevice& listed : devices) {
        device_->addItem(listed.name, listed.uid);
        savedIsListed = savedIsListed || listed.uid == savedUID;
    }
    // A saved device that is unplugged stays visible as the current choice.
    if (!savedUID.isEmpty() && !savedIsListed)
        device_->addItem(QStringLiteral("Unavailable Device"), savedUID);
    // An empty saved UID matches the System Default item's empty-string data.
    device_->setCurrentIndex(device_->findData(savedUID));

    channel_->clear();
    for (int n = 0; n < channelOptionCount(device); ++n)
        channel_->addItem(channelTitle(n), qint64(n));
    // A stored channel beyond the options offered matches nothing, leaving no channel shown as
    // current.
    channel_->setCurrentIndex(channel_->findData(settings_.inputChannel()));
    channel_->setEnabled(channelPickerEnabled(device));

    sampleRate_->clear();
    const bool showsRates = device && !device->availableSampleRates.empty();
    if (showsRates) {
        for (double rate : device->availableSampleRates)
            sampleRate_->addItem(sampleRateTitle(rate), rate);
        // If the nominal rate is not among the available ones, no rate is shown as current.
        sampleRate_->setCurrentIndex(sampleRate_->findData(device->nominalSampleRate));
    }
    // The row is hidden when no device resolves or it reports no rates.
    section_->setRowVisible(sampleRate_, showsRates);

    section_->setFooter(footer(settings_.recordsSessions()));
}

} // namespace viruro

/*
 * Offers two combo boxes that write the input device and channel straight to the settings. The
 * lists are rebuilt from the audio device list whenever the devices or either setting changes.
 * Because the boxes react only to `activated`, which fires on a user's choice, the rebuild can set
 * their selection without writing back to the settings.
 */
#include "views/settings/calibration/CalibrationInputPicker.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include "audio/AudioInput.h"
#include "model/AppSettings.h"
#include "views/settings/AudioSettings.h"

namespace viruro {

CalibrationInputPicker::CalibrationInputPicker(AppSettings& settings, AudioInput& audio, QWidget* parent)
    : QWidget(parent), settings_(settings), audio_(audio)
{
    setFixedWidth(280);
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(8);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("calibrationInput"));
    device_->setAccessibleName(QStringLiteral("Input"));
    layout->addRow(QStringLiteral("Input"), device_);
    connect(device_, &QComboBox::activated, this,
        [this](int index) { settings_.setInputDeviceUID(device_->itemData(index).toString()); });

    channel_ = new QComboBox(this);
    channel_->setObjectName(QStringLiteral("calibrationChannel"));
    channel_->setAccessibleName(QStringLiteral("Channel"));
    layout->addRow(QStringLiteral("Channel"), channel_);
    connect(channel_, &QComboBox::activated, this,
        [this](int index) { settings_.setInputChannel(channel_->itemData(index).toLongLong()); });

    connect(&audio_, &AudioInput::devicesChanged, this, &CalibrationInputPicker::refresh);
    connect(&settings_, &AppSettings::inputDeviceUIDChanged, this, &CalibrationInputPicker::refresh);
    connect(&settings_, &AppSettings::inputChannelChanged, this, &CalibrationInputPicker::refresh);
    // This first refresh fills both boxes before the picker is shown.
    refresh();
}

void CalibrationInputPicker::refresh()
{
    const QString uid = settings_.inputDeviceUID();
    // The box is cleared and refilled each time, so the entries always mirror the current device
    // list.
    device_->clear();
    device_->addItem(QStringLiteral("System Default"), QString());
    for (const AudioInputDevice& device : audio_.devices())
        device_->addItem(device.name, device.uid);
    // An unplugged device is not offered; its uid stays stored and nothing is chosen.
    device_->setCurrentIndex(device_->findData(uid));

    const std::optional<AudioInputDevice> device = audio_.resolvedDevice(uid);
    const bool choosesChannel = AudioSettings::channelPickerEnabled(device);
    channel_->clear();
    if (choosesChannel) {
        // Items are numbered from 0; a device with 2 input channels gets items with data 0 and 1,
        // titled by channelTitle.
        for (int n = 0; n < device->inputChannels; ++n)
            channel_->addItem(AudioSettings::channelTitle(n), qint64(n));
        // The qint64 data is looked up against the stored channel; a channel that is no longer
        // listed leaves nothing selected.
        channel_->setCurrentIndex(channel_->findData(settings_.inputChannel()));
    }
    // The whole row, label included, is hidden when the device offers no choice of channel.
    static_cast<QFormLayout*>(layout())->setRowVisible(channel_, choosesChannel);
}

} // namespace viruro

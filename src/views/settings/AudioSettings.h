#pragma once

#include <optional>

#include <QString>

#include "audio/AudioInputDevice.h"
#include "views/settings/SettingsForm.h"

class QComboBox;

namespace viruro {

class AppSettings;
class AudioInput;
class SettingsSection;

// The Audio tab: the input device and channel that carry the measurement microphone, and
// the chosen device's capture rate, which belongs to the device rather than the settings.
// The pane never starts or stops capture: the application moves it when the settings
// change.
class AudioSettings final : public SettingsForm {
    Q_OBJECT

public:
    AudioSettings(AppSettings& settings, AudioInput& audio, QWidget* parent = nullptr);

    // How many channels the channel picker offers: the resolved device's channels when it
    // has two or more, else one.
    static int channelOptionCount(const std::optional<AudioInputDevice>& device);
    static bool channelPickerEnabled(const std::optional<AudioInputDevice>& device);
    // "Channel 1" for index 0.
    static QString channelTitle(qint64 index);
    // "44.1 kHz", "48 kHz": kilohertz with at most one decimal in the user's locale.
    static QString sampleRateTitle(double rate);
    static QString footer(bool recordsSessions);

protected:
    // The device list is read afresh each time the pane comes on screen.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void chooseDevice(int index);

    AppSettings& settings_;
    AudioInput& audio_;
    SettingsSection* section_;
    QComboBox* device_;
    QComboBox* channel_;
    QComboBox* sampleRate_;
};

} // namespace viruro

#pragma once

#include <QWidget>

class QComboBox;

namespace viruro {

class AppSettings;
class AudioInput;

// The calibration assistant's choice of the input device and, for a device with more than
// one channel, of its channel. Both are ordinary settings.
class CalibrationInputPicker final : public QWidget {
    Q_OBJECT

public:
    CalibrationInputPicker(AppSettings& settings, AudioInput& audio, QWidget* parent = nullptr);

private:
    void refresh();

    AppSettings& settings_;
    AudioInput& audio_;
    QComboBox* device_;
    QComboBox* channel_;
};

} // namespace viruro

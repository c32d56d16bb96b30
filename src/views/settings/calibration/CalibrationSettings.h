#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QString>

#include "common/Date.h"
#include "views/settings/SettingsForm.h"


class QLabel;
class QLineEdit;
class QPushButton;

namespace viruro {

class AppSettings;
class AudioInput;
class MicrophoneCorrectionSection;
class SettingsSection;

// The Calibration tab: the stored calibration, the button that opens the calibration
// assistant, the microphone correction, and an Advanced section to type the offset or
// reset the calibration.
class CalibrationSettings final : public SettingsForm {
    Q_OBJECT

public:
    // Makes a fresh calibration assistant for `parent`, to be shown as its sheet.
    using AssistantFactory = std::function<QDialog*(QWidget* parent)>;

    // `needsRunningAudio`: live mode, where a calibration listens to the capture and so
    // cannot start while it is not running.
    CalibrationSettings(AppSettings& settings, AudioInput& audio, bool needsRunningAudio,
        AssistantFactory makeAssistant, QWidget* parent = nullptr);

    // "+120.0 dB", "+0.0 dB", "-6.5 dB": one decimal in the user's locale, always signed.
    static QString signedOffset(double offset);
    // "94.0 dB SPL".
    static QString referenceLevelText(double level);
    // Day, abbreviated month, year, hour and minute in the user's locale; "Never" without.
    static QString lastCalibratedText(const std::optional<Date>& date);
    // A number typed in the user's locale; none for anything else.
    static std::optional<double> parseDecibels(const QString& text);

    // Opens the assistant as a sheet; it is made afresh each time.
    void calibrate();
    bool isCalibrating() const { return assistant_ != nullptr; }
    QDialog* assistant() const { return assistant_; }
    MicrophoneCorrectionSection* correctionSection() const { return correction_; }

private:
    void refresh();
    void commitOffset();

    AppSettings& settings_;
    AudioInput& audio_;
    const bool needsRunningAudio_;
    AssistantFactory makeAssistant_;
    QPointer<QDialog> assistant_;

    QLabel* offset_;
    QLabel* date_;
    QLabel* referenceLevel_;
    QPushButton* calibrate_;
    MicrophoneCorrectionSection* correction_;
    SettingsSection* advanced_;
    QLineEdit* offsetField_;
    QPushButton* reset_;
};

} // namespace viruro

#pragma once

#include <functional>
#include <optional>

#include <QDialog>

#include "measurement/CalibrationResult.h"

class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace viruro {

class AppSettings;
class AudioInput;
class StepPage;

// The sheet that calibrates the measurement microphone with an acoustic calibrator: it
// leads through connecting the microphone, inserting it, switching the calibrator on,
// four seconds of listening, and a result page; on success Done stores the offset. There
// is no way back to an earlier page. While the sheet is on screen the meter's feedback
// detection is suspended.
class CalibrationAssistant final : public QDialog {
    Q_OBJECT

public:
    // What the assistant asks of the application.
    struct Calibration {
        // Suspends (true) or resumes (false) feedback detection.
        std::function<void(bool)> setCalibrating;
        // Listens for `duration` seconds, reporting the elapsed fraction now and then,
        // and hands over the result once at the end. Returns the function that cancels the
        // measurement; after a cancellation the result may still arrive.
        std::function<std::function<void()>(double duration, std::function<void(double)> progress,
            std::function<void(const CalibrationResult&)> finished)>
            measure;
        // Stores the offset with today's date and resets the meter's statistics.
        std::function<void(double offset)> apply;
    };

    enum class Step { connect, insert, calibrate, measuring, finished };

    static constexpr double measurementDuration = 4;

    CalibrationAssistant(AppSettings& settings, AudioInput& audio, Calibration calibration, QWidget* parent = nullptr);
    ~CalibrationAssistant() override;

    Step step() const { return step_; }
    const std::optional<CalibrationResult>& result() const { return result_; }
    bool isFinishedSuccessfully() const { return step_ == Step::finished && result_ && result_->isSuccess(); }
    double progress() const { return progress_; }
    StepPage* page() const { return page_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* primaryButton() const { return primary_; }
    QProgressBar* progressBar() const { return progressBar_; }

    // "Measured -26.0 dBFS at 94.0 dB SPL".
    static QString measuredText(double measuredDBFS, double referenceLevel);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setStep(Step step);
    void showPage();
    void primaryAction();
    void measure();
    void cancelMeasurement();
    void leaveScreen();
    QWidget* resultBlock(const CalibrationResult& result);

    AppSettings& settings_;
    AudioInput& audio_;
    Calibration calibration_;
    Step step_ = Step::connect;
    std::optional<CalibrationResult> result_;
    double progress_ = 0;
    std::function<void()> cancelMeasurement_;
    // Bumped by every cancellation, so a result that arrives for a cancelled measurement
    // is dropped.
    int measurementNumber_ = 0;
    bool onScreen_ = false;

    QVBoxLayout* pageHolder_;
    StepPage* page_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* cancel_;
    QPushButton* primary_;
};

} // namespace viruro

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>

#include "common/Clock.h"
#include "measurement/CalibrationResult.h"
#include "measurement/MeasurementInterval.h"

namespace viruro {

class AppSettings;
class MeterModel;

// The calibration assistant's actions: measuring the calibrator's level over a measuring
// time, on a timer of its own, and storing a measured offset. Main thread only.
class CalibrationController final : public QObject {
    Q_OBJECT

public:
    using Progress = std::function<void(double)>;
    using Completion = std::function<void(const CalibrationResult&)>;

    // Works on the owner's settings and meter, which outlive it. A measurement looks at
    // the clock every `step`.
    CalibrationController(AppSettings& settings, MeterModel& meter, const Clock& clock,
        std::chrono::milliseconds step = std::chrono::milliseconds(100), QObject* parent = nullptr);
    ~CalibrationController() override;

    // Collects the calibrator's level for `duration` seconds in steps, telling `progress`
    // the fraction done (0…1) after each, then hands the verdict to `completion`. A
    // measurement started while another runs ends the other with what it collected.
    void measure(double duration, Progress progress, Completion completion);
    // Ends the running measurement now; its completion gets the verdict on what was collected.
    void cancel();
    bool isMeasuring() const { return measurement_ != nullptr; }
    // One interval for the running measurement; nothing while none runs.
    void add(const MeasurementInterval& interval);

    // Suspends the meter's feedback detection while the calibration assistant is open.
    void setCalibrating(bool calibrating);
    // Stores a measured offset with today's date and restarts the statistics.
    void apply(double offset);

private:
    struct Measurement;

    void step();
    void finish();

    AppSettings& settings_;
    MeterModel& meter_;
    const Clock& clock_;
    const std::chrono::milliseconds step_;
    std::unique_ptr<Measurement> measurement_;
    // Counts the measurements started, so a step can tell whether its own still runs.
    std::uint64_t measurements_ = 0;
};

} // namespace viruro

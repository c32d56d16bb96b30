/*
 * Runs one calibration measurement at a time and stores the offset that comes out of it. measure
 * builds a Measurement that holds the collector, both callbacks and its own precise timer. Each
 * timeout calls step, which reports progress and finishes once the elapsed time reaches the
 * duration. finish takes the measurement out, stops its timer and hands the collector's verdict,
 * computed at the settings' reference level, to the completion. add feeds intervals into the
 * running collector only.
 */
#include "model/CalibrationController.h"

#include <algorithm>

#include <QTimer>

#include "measurement/CalibrationCollector.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"

namespace viruro {

struct CalibrationController::Measurement {
    CalibrationCollector collector;
    double duration = 0;
    Date start;
    Progress progress;
    Completion completion;
    QTimer timer;
};

CalibrationController::CalibrationController(
    AppSettings& settings, MeterModel& meter, const Clock& clock, std::chrono::milliseconds step, QObject* parent)
    : QObject(parent), settings_(settings), meter_(meter), clock_(clock), step_(step)
{
}

CalibrationController::~CalibrationController() = default;

void CalibrationController::measure(double duration, Progress progress, Completion completion)
{
    // Ends any running measurement first, so its completion receives what it collected before the
    // new one takes its place.
    cancel();
    auto measurement = std::make_unique<Measurement>();
    measurement->duration = duration;
    measurement->start = clock_.now();
    measurement->progress = std::move(progress);
    measurement->completion = std::move(completion);
    measurement->timer.setTimerType(Qt::PreciseTimer);
    measurement->timer.setInterval(step_);
    connect(&measurement->timer, &QTimer::timeout, this, &CalibrationController::step);
    measurement->timer.start();
    measurement_ = std::move(measurement);
    // Each start gets a new count, which step compares against to recognise a measurement that was
    // replaced during its progress callback.
    ++measurements_;
}

void CalibrationController::step()
{
    const std::uint64_t running = measurements_;
    // The clock difference is compared directly with duration, the seconds given to measure.
    const double elapsed = (clock_.now() - measurement_->start).count();
    const double duration = measurement_->duration;
    // The callback may cancel or replace this measurement, so it runs from a copy, and only
    // the measurement it reported on is finished here.
    if (const Progress progress = measurement_->progress)
        progress(duration > 0 ? std::min(elapsed / duration, 1.0) : 1.0);
    // Example: with duration 2 and elapsed 2.05, progress gets min(1.025, 1) = 1 and the step
    // finishes. With duration 0, progress gets 1 and the first step finishes. The negated test
    // also finishes when the comparison fails, such as with a NaN duration.
    if (measurement_ && measurements_ == running && !(elapsed < duration))
        finish();
}

void CalibrationController::cancel()
{
    if (measurement_)
        finish();
}

void CalibrationController::add(const MeasurementInterval& interval)
{
    if (measurement_)
        measurement_->collector.add(interval);
}

void CalibrationController::finish()
{
    // Taking ownership first makes isMeasuring false before the completion runs, so a completion
    // that calls measure installs its new measurement without it being overwritten. The old one,
    // timer included, is destroyed on return. Callers only call this while a measurement exists.
    std::unique_ptr<Measurement> measurement = std::move(measurement_);
    measurement->timer.stop();
    const CalibrationResult result = measurement->collector.result(settings_.calibratorReferenceLevel());
    if (measurement->completion)
        measurement->completion(result);
}

void CalibrationController::setCalibrating(bool calibrating)
{
    meter_.setSuspendsFeedbackDetection(calibrating);
}

void CalibrationController::apply(double offset)
{
    settings_.setCalibrationOffset(offset);
    settings_.setCalibrationDate(clock_.now());
    // Restarting the statistics keeps readings taken under the old offset out of the new totals.
    meter_.resetStatistics();
}

} // namespace viruro

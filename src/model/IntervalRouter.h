#pragma once

#include <functional>

#include "common/Date.h"
#include "measurement/MeasurementInterval.h"

namespace viruro {

class CalibrationController;
class MeterModel;
class SessionStore;

// Where every measurement interval goes: to the meter, then the show session, then a
// running calibration, then the crew, always in that order. A station that only mirrors
// another measures nothing of its own. Main thread only.
class IntervalRouter final {
public:
    // Hands intervals to the owner's components, which outlive it.
    IntervalRouter(MeterModel& meter, SessionStore& sessions, CalibrationController& calibration);

    // Whether this station only mirrors another; none: it measures for itself.
    std::function<bool()> isSecondary;
    // Hands the interval to the crew (a primary sends it to its secondaries); none: nobody.
    std::function<void(const MeasurementInterval&)> share;

    // One local interval, dated by the caller (the date of delivery).
    void ingest(const MeasurementInterval& interval, Date date);

private:
    MeterModel& meter_;
    SessionStore& sessions_;
    CalibrationController& calibration_;
};

} // namespace viruro

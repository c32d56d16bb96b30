/*
 * Passes each local interval, unless the optional secondary check says this station only mirrors
 * another, to the meter, the session store and the calibration in turn, then to the share callback
 * when one is set.
 */
#include "model/IntervalRouter.h"

#include "model/CalibrationController.h"
#include "meter/MeterModel.h"
#include "sessions/SessionStore.h"

namespace viruro {

IntervalRouter::IntervalRouter(MeterModel& meter, SessionStore& sessions, CalibrationController& calibration)
    : meter_(meter), sessions_(sessions), calibration_(calibration)
{
}

void IntervalRouter::ingest(const MeasurementInterval& interval, Date date)
{
    if (isSecondary && isSecondary())
        return;
    meter_.ingest(interval, date);
    sessions_.ingest(interval, date);
    calibration_.add(interval);
    if (share)
        share(interval);
}

} // namespace viruro

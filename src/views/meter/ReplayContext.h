#pragma once

#include <memory>

#include <QString>

#include "meter/MeterModel.h"

namespace viruro {

// What a replay hands the meter displays: the meter its player feeds, and the meter
// setting recorded with the session ("C / Slow"). A display given one shows that meter
// instead of the live one. The meter is held strongly so it outlives any display showing it.
struct ReplayContext {
    std::shared_ptr<MeterModel> meter;
    QString meterSetting;
};

} // namespace viruro

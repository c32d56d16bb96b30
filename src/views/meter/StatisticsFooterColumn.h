#pragma once

#include <array>
#include <optional>

#include <QWidget>

#include "views/meter/DisplayedMeter.h"

namespace viruro {

class RoleLabel;

// Peak, Max and Leq of the shown meter's statistics, one under the other; in a replay they
// run from the start of the recording to the playhead.
class StatisticsFooterColumn final : public QWidget {
public:
    explicit StatisticsFooterColumn(MeterModel& liveMeter, QWidget* parent = nullptr);

    void setReplay(std::optional<ReplayContext> replay);

    // The values as shown: Peak, Max, Leq.
    QStringList values() const;

private:
    void refresh();

    DisplayedMeter meter_;
    std::array<RoleLabel*, 3> titles_;
    std::array<RoleLabel*, 3> values_;
};

} // namespace viruro

#pragma once

#include <optional>

#include <QWidget>

#include "views/meter/DisplayedMeter.h"

namespace viruro {

class CaptionedValue;

// Peak, Max and Leq of the meter's statistics across one line: Peak at the leading edge,
// Leq at the trailing edge. Drawn in the body style unless its host gives it a font.
class StatisticsFooter final : public QWidget {
    Q_OBJECT

public:
    explicit StatisticsFooter(MeterModel& liveMeter, QWidget* parent = nullptr);

    void setReplay(std::optional<ReplayContext> replay);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    DisplayedMeter meter_;
    CaptionedValue* peak_;
    CaptionedValue* max_;
    CaptionedValue* leq_;
};

} // namespace viruro

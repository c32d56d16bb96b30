#pragma once

#include <optional>

#include <QWidget>

#include "views/meter/DisplayedMeter.h"

namespace viruro {

class CaptionedValue;

// "Dominant" and the meter's dominant frequency, or an em dash without one.
class DominantFrequencyLabel final : public QWidget {
    Q_OBJECT

public:
    explicit DominantFrequencyLabel(MeterModel& liveMeter, QWidget* parent = nullptr);

    void setReplay(std::optional<ReplayContext> replay);
    // The point size of both texts; without one, the callout style.
    void setSize(std::optional<double> size);

    const QString& valueText() const;

private:
    void refresh();

    DisplayedMeter meter_;
    CaptionedValue* row_;
};

} // namespace viruro

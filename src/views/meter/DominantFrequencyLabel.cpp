/*
 * Shows the shown meter's dominant frequency in one CaptionedValue row. A DisplayedMeter watch on
 * dominantFrequencyChanged, a replay switch that changes the meter, and construction all call
 * refresh. refresh writes the formatted frequency, or LevelText::missing, and sets the accessible
 * description.
 */
#include "views/meter/DominantFrequencyLabel.h"

#include <QBoxLayout>

#include "measurement/spectrum/Spectrum.h"
#include "views/meter/CaptionedValue.h"
#include "views/meter/LevelText.h"
#include "views/common/Typography.h"

namespace viruro {

DominantFrequencyLabel::DominantFrequencyLabel(MeterModel& liveMeter, QWidget* parent)
    : QWidget(parent), meter_(liveMeter)
{
    row_ = new CaptionedValue(QStringLiteral("Dominant"), 6, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("The strongest frequency the microphone is hearing"));
    setAccessibleName(QStringLiteral("Dominant frequency"));
    // Starts in the callout style. The row takes its font from this widget and relayouts on the
    // FontChange this causes.
    setSize(std::nullopt);
    meter_.watch(&MeterModel::dominantFrequencyChanged, this, [this] { refresh(); });
    refresh();
}

void DominantFrequencyLabel::setReplay(std::optional<ReplayContext> replay)
{
    // Refreshes only when the shown meter changed; otherwise the watch already keeps the text
    // current.
    if (meter_.setReplay(std::move(replay)))
        refresh();
}

void DominantFrequencyLabel::setSize(std::optional<double> size)
{
    setFont(size ? Typography::font(*size) : Typography::font(TextStyle::callout));
}

const QString& DominantFrequencyLabel::valueText() const
{
    return row_->value();
}

void DominantFrequencyLabel::refresh()
{
    const auto& frequency = meter_->dominantFrequency();
    const QString text = frequency ? QString::fromStdString(Spectrum::format(*frequency)) : LevelText::missing;
    row_->setValue(text);
    // Without a frequency the screen reader hears "None" rather than the missing-value mark.
    setAccessibleDescription(frequency ? text : QStringLiteral("None"));
}

} // namespace viruro

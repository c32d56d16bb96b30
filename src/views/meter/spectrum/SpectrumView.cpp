/*
 * Holds the band chart and the spectrogram in one stacked layout and shows the one the spectrum
 * style setting picks. Both widgets are built once on the same live meter and get the same replay
 * context. applySettings runs at construction and on every style or resolution change, and passes
 * the resolution and the bars or line style to the chart only when the chart is to be shown.
 */
#include "views/meter/spectrum/SpectrumView.h"

#include <QStackedLayout>

#include "model/AppSettings.h"
#include "views/meter/spectrum/SpectrogramView.h"
#include "views/meter/spectrum/SpectrumChart.h"

namespace viruro {

SpectrumView::SpectrumView(MeterModel& liveMeter, AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    // The chart starts as bars; applySettings below sets its style from the settings before the
    // constructor returns.
    chart_ = new SpectrumChart(liveMeter, settings.spectrumResolution(), SpectrumChart::Style::bars, this);
    spectrogram_ = new SpectrogramView(liveMeter, this);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(chart_);
    stack_->addWidget(spectrogram_);
    connect(&settings_, &AppSettings::spectrumStyleChanged, this, &SpectrumView::applySettings);
    connect(&settings_, &AppSettings::spectrumResolutionChanged, this, &SpectrumView::applySettings);
    applySettings();
}

void SpectrumView::setReplay(std::optional<ReplayContext> replay)
{
    chart_->setReplay(replay);
    // The chart gets a copy; the spectrogram then takes the original by move, so this order
    // matters.
    spectrogram_->setReplay(std::move(replay));
}

QWidget* SpectrumView::shown() const
{
    return stack_->currentWidget();
}

void SpectrumView::applySettings()
{
    const SpectrumStyle style = settings_.spectrumStyle();
    if (style == SpectrumStyle::spectrogram) {
        // Only the hover is dropped as the chart is hidden; its resolution and style stay as they
        // were until a chart style is chosen again.
        chart_->clearHover();
        stack_->setCurrentWidget(spectrogram_);
        return;
    }
    // Set even when the chart is already shown, so a resolution change on its own reaches it.
    chart_->setResolution(settings_.spectrumResolution());
    chart_->setStyle(style == SpectrumStyle::line ? SpectrumChart::Style::line : SpectrumChart::Style::bars);
    if (stack_->currentWidget() != chart_) {
        // A chart brought back starts without a hover position.
        chart_->clearHover();
        stack_->setCurrentWidget(chart_);
    }
}

} // namespace viruro

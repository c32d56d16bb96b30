#pragma once

#include <optional>

#include <QWidget>

#include "views/meter/ReplayContext.h"

class QStackedLayout;

namespace viruro {

class AppSettings;
class SpectrogramView;
class SpectrumChart;

// The spectrum panel in the style the settings choose: the band chart as bars or line at
// the chosen resolution, or the spectrogram. Follows every change of either setting.
class SpectrumView final : public QWidget {
    Q_OBJECT

public:
    SpectrumView(MeterModel& liveMeter, AppSettings& settings, QWidget* parent = nullptr);

    void setReplay(std::optional<ReplayContext> replay);

    SpectrumChart& chart() const { return *chart_; }
    SpectrogramView& spectrogram() const { return *spectrogram_; }
    // The display shown now.
    QWidget* shown() const;

private:
    void applySettings();

    AppSettings& settings_;
    QStackedLayout* stack_;
    SpectrumChart* chart_;
    SpectrogramView* spectrogram_;
};

} // namespace viruro

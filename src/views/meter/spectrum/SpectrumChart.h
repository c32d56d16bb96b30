#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QColor>
#include <QRectF>
#include <QWidget>

#include "measurement/spectrum/SpectrumBand.h"
#include "measurement/spectrum/SpectrumResolution.h"
#include "views/common/raster/BarRaster.h"
#include "views/common/chart/ChartAxes.h"
#include "views/common/chart/ClosedRange.h"
#include "views/common/text/LabelTexts.h"
#include "views/common/raster/LayerImage.h"
#include "views/meter/DisplayedMeter.h"

namespace viruro {

// The meter's band spectrum at one resolution over 20 Hz…20 kHz on a logarithmic axis,
// as bars or as a filled line, each band with its held peak. The band carrying the
// feedback warning is orange; under the pointer a cursor reads out the band.
class SpectrumChart final : public QWidget {
    Q_OBJECT

public:
    enum class Style { bars, line };

    // One drawn band.
    struct Band {
        int index = 0; // in the resolution's band table
        SpectrumBand geometry;
        double level = 0;
        double peak = 0;

        bool operator==(const Band&) const = default;

        // The middle `fill` of the band's logarithmic width, with equal gaps either side.
        std::pair<double, double> barExtent(double fill) const;
    };

    SpectrumChart(MeterModel& liveMeter, SpectrumResolution resolution, Style style, QWidget* parent = nullptr);

    void setReplay(std::optional<ReplayContext> replay);
    SpectrumResolution resolution() const { return resolution_; }
    void setResolution(SpectrumResolution resolution);
    Style style() const { return style_; }
    void setStyle(Style style);

    const std::optional<double>& hoverFrequency() const { return hoverFrequency_; }
    // Follows the pointer at `x` in widget coordinates; nothing maps outside 20 Hz…20 kHz.
    void hoverAt(double x);
    void clearHover();

    // The bands drawn for a display: those the display has levels for, overlapping
    // 20 Hz…20 kHz; a missing peak is the band's level.
    static std::vector<Band> rows(const std::optional<BandDisplay>& display, SpectrumResolution resolution);
    // 80 dB tall (from 0 dB while the top is below 80 dB), its top a multiple of 10 at least
    // 3 dB above the highest peak and at least 60; 20…100 without a positive peak.
    static ClosedRange<double> levelDomain(std::span<const double> peaks);
    // "Loudest band 1.00 kHz at 72 decibels", or "No signal".
    static QString accessibilitySummary(std::span<const Band> rows);
    // The first row whose band holds the frequency (lower ≤ f < upper).
    static std::optional<std::size_t> rowContaining(std::span<const Band> rows, double frequency);
    // The bar fill: 80 % at 1/24 octave, 72 % at the others.
    static double barFill(SpectrumResolution resolution);

    QRectF plotArea() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void displayChanged();
    // The level range of the bands shown.
    ClosedRange<double> domain() const;
    void paintBars(QPainter& painter, const QRectF& plot, const ClosedRange<double>& domain,
        std::optional<std::size_t> feedbackRow, std::optional<std::size_t> hoverRow);
    void paintLine(QPainter& painter, const QRectF& plot, const ClosedRange<double>& domain,
        std::optional<std::size_t> feedbackRow);
    void paintCursor(QPainter& painter, const QRectF& plot, const Band& row) const;
    std::vector<AxisMark> levelMarks(const ClosedRange<double>& domain) const;
    // The part a new spectrum repaints while the range and axes stay as they are.
    QRect plotUpdateArea() const;

    DisplayedMeter meter_;
    SpectrumResolution resolution_;
    Style style_;
    std::optional<double> hoverFrequency_;
    std::vector<Band> rows_;
    mutable std::vector<double> peaks_; // reused between paints
    std::vector<QPointF> vertices_; // reused between paints
    BarRaster bars_;

    // What the level grid lines depend on.
    struct GridKey {
        QRectF plot;
        ClosedRange<double> domain;
        QColor color;
        bool operator==(const GridKey&) const = default;
    };
    CachedLayer<GridKey> levelGrid_;
    mutable LabelTexts labels_;

    // The plot area measures the level labels: kept while the range and size stay, dropped
    // when the font or the locale changes.
    struct PlotKey {
        ClosedRange<double> domain;
        QSize size;
        bool operator==(const PlotKey&) const = default;
    };
    mutable std::optional<std::pair<PlotKey, QRectF>> plotArea_;
};

} // namespace viruro

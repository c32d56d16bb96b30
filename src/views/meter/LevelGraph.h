#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QColor>
#include <QRectF>
#include <QWidget>

#include "common/Clock.h"
#include "views/common/chart/ChartAxes.h"
#include "views/common/chart/ClosedRange.h"
#include "views/common/text/LabelTexts.h"
#include "views/common/raster/LayerImage.h"
#include "views/meter/DisplayedMeter.h"

namespace viruro {

// The sound level of the last graph duration as a monotone curve, a dashed rule with a
// label at every cue marker, a dot on the newest point and a level axis at the trailing
// edge. The window ends at the newest point, so the graph stands still when intervals stop.
class LevelGraph final : public QWidget {
    Q_OBJECT

public:
    static constexpr double defaultLineWidth = 1.5;

    // `clock` gives the end of the window only while there are no points.
    LevelGraph(MeterModel& liveMeter, const Clock& clock, QWidget* parent = nullptr);

    void setReplay(std::optional<ReplayContext> replay);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);

    // The time window shown: it ends at the newest point (at `now` without points) and
    // spans the graph duration.
    struct Window {
        Date start;
        Date end;
    };
    static Window timeWindow(const GraphPoints& points, double duration, Date now);

    // The y domain of the visible points: 10 dB steps around the positive levels with 3 dB
    // of headroom, at least 30 dB tall, never below 0; 40…100 without positive levels.
    static ClosedRange<double> levelDomain(std::span<const GraphPoint> points);
    // A mark every 20 dB on domains taller than 40 dB, else every 10 dB.
    static double markStep(const ClosedRange<double>& domain);

    // What the last evaluation of the meter found in the window.
    const Window& window() const { return window_; }
    const std::vector<GraphPoint>& visiblePoints() const { return points_; }
    const std::vector<GraphMarker>& visibleMarkers() const { return markers_; }
    const ClosedRange<double>& domain() const { return domain_; }

    // Where the curve is drawn inside the widget.
    QRectF plotArea() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void evaluate();
    std::vector<AxisMark> marks() const;

    DisplayedMeter meter_;
    const Clock& clock_;
    double lineWidth_ = defaultLineWidth;
    Window window_;
    std::vector<GraphPoint> points_;
    std::vector<GraphMarker> markers_;
    ClosedRange<double> domain_{40, 100};
    std::vector<QPointF> vertices_; // reused between paints

    // What the grid lines depend on.
    struct GridKey {
        QRectF plot;
        ClosedRange<double> domain;
        QColor color;
        bool operator==(const GridKey&) const = default;
    };
    CachedLayer<GridKey> grid_;
    mutable LabelTexts labels_;
};

} // namespace viruro

/*
 * Plots the shown meter's recent sound levels as a smooth accent line over a level grid, with
 * dashed rules and labels for cue markers. evaluate runs on point, marker and duration changes
 * through DisplayedMeter and on replay switches. It fixes the time window, copies the points and
 * markers inside it, and chooses the level domain. paintEvent turns this stored state into pixels.
 * The grid is drawn through grid_ with a key of plot rectangle, domain and colour. labels_ is
 * passed both to the trailing width measure in plotArea and to the label drawing.
 */
#include "views/meter/LevelGraph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>

#include "common/NumberText.h"
#include "views/common/chart/ChartAxes.h"
#include "views/common/raster/ColumnStroke.h"
#include "views/common/DisplayColors.h"
#include "views/common/raster/RowBands.h"
#include "views/meter/MonotoneCurve.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

// The dot on the newest point covers 28 square points.
const double dotRadius = std::sqrt(28.0 / std::numbers::pi);

} // namespace

LevelGraph::LevelGraph(MeterModel& liveMeter, const Clock& clock, QWidget* parent)
    : QWidget(parent), meter_(liveMeter), clock_(clock)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Each of the three signals re-evaluates the window, points, markers and domain.
    for (auto signal : {&MeterModel::graphPointsChanged, &MeterModel::markersChanged, &MeterModel::graphDurationChanged})
        meter_.watch(signal, this, [this] { evaluate(); });
    evaluate();
}

void LevelGraph::setReplay(std::optional<ReplayContext> replay)
{
    if (meter_.setReplay(std::move(replay)))
        evaluate();
}

void LevelGraph::setLineWidth(double width)
{
    if (width == lineWidth_)
        return;
    lineWidth_ = width;
    update();
}

LevelGraph::Window LevelGraph::timeWindow(const GraphPoints& points, double duration, Date now)
{
    // The window ends at the newest point, not the clock, which is used only when there are no
    // points. For example, a duration of 30 s and a last point at t give the window [t − 30 s, t].
    const Date end = points.empty() ? now : points.back().date;
    return {end - Seconds(duration), end};
}

ClosedRange<double> LevelGraph::levelDomain(std::span<const GraphPoint> points)
{
    double minimum = 0;
    double maximum = 0;
    bool any = false;
    for (const auto& point : points) {
        // Skips levels that are not positive or not finite; the negated comparison also rejects
        // NaN.
        if (!(point.level > 0) || !std::isfinite(point.level))
            continue;
        minimum = any ? std::min(minimum, point.level) : point.level;
        maximum = any ? std::max(maximum, point.level) : point.level;
        any = true;
    }
    // With no usable level the domain is a fixed 40 to 100.
    if (!any)
        return {40, 100};
    // Pads by 3 and widens to tens. For example, levels 52 to 71 give 40 to 80. Levels 60 to 62
    // give 50 to 70, which is under 30 wide, so the domain is recentred to 45 to 75.
    double lower = std::floor((minimum - 3) / 10) * 10;
    double upper = std::ceil((maximum + 3) / 10) * 10;
    if (upper - lower < 30) {
        lower = std::floor((lower + upper) / 2 - 15);
        upper = lower + 30;
    }
    // The lower bound never goes below 0.
    return {std::max(lower, 0.0), upper};
}

double LevelGraph::markStep(const ClosedRange<double>& domain)
{
    // For example, a span of 60 gives marks every 20; a span of 40 gives marks every 10.
    return domain.span() > 40 ? 20 : 10;
}

void LevelGraph::evaluate()
{
    const MeterModel& meter = *meter_;
    const GraphPoints& all = meter.graphPoints();
    window_ = timeWindow(all, meter.graphDuration(), clock_.now());
    // Copies everything from the first point at or after the window start, so points are expected
    // oldest first, as timeWindow's use of back() as the newest also expects.
    auto first = std::find_if(all.begin(), all.end(), [&](const GraphPoint& point) { return point.date >= window_.start; });
    points_.assign(first, all.end());
    markers_.clear();
    // Markers are filtered one by one against the window start only.
    for (const auto& marker : meter.markers())
        if (marker.date >= window_.start)
            markers_.push_back(marker);
    domain_ = levelDomain(points_);

    // When no integer comes back, the name reads 0 seconds.
    const auto seconds = NumberText::truncatedInteger(meter.graphDuration()).value_or(0);
    setAccessibleName(QStringLiteral("Sound level over the last %1 seconds").arg(seconds));
    update();
}

std::vector<AxisMark> LevelGraph::marks() const
{
    std::vector<AxisMark> result;
    for (double value : axisMarks(domain_, markStep(domain_)))
        result.push_back({value, locale().toString(static_cast<int>(std::lround(value)))});
    return result;
}

QRectF LevelGraph::plotArea() const
{
    const QFont labelFont = Typography::font(TextStyle::caption2);
    // Room above the plot for the cue labels, beside it for the level labels.
    const double top = QFontMetricsF(labelFont).height() + 2;
    const double trailing = ChartAxes::trailingLabelWidth(marks(), labelFont, labels_);
    // Widths and heights are clamped at zero, so a tiny widget gives an empty plot rather than a
    // negative one.
    return QRectF(0, top, std::max(0.0, width() - trailing), std::max(0.0, height() - top - 1));
}

QSize LevelGraph::sizeHint() const
{
    return QSize(200, 120);
}

void LevelGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QFont labelFont = Typography::font(TextStyle::caption2);
    const QFontMetricsF labelMetrics(labelFont);
    const QRectF plot = plotArea();
    const std::vector<AxisMark> axis = marks();
    // The domain's low end maps to the plot bottom, because screen y grows downward.
    const LinearScale y(domain_, plot.bottom(), plot.top());
    const double duration = std::chrono::duration<double>(window_.end - window_.start).count();
    // x maps seconds since the window start onto the plot's width.
    const LinearScale x({0, duration}, plot.left(), plot.right());
    auto xOf = [&](Date date) { return x(std::chrono::duration<double>(date - window_.start).count()); };

    const QColor gridColor = DisplayColors::color(ColorRole::quaternary, colors);
    grid_.paint(painter, GridKey{plot, domain_, gridColor}, size(), painter.device()->devicePixelRatioF(),
        [&](QPainter& layer) {
            layer.setRenderHint(QPainter::Antialiasing);
            ChartAxes::drawLevelGrid(layer, plot, y, axis, gridColor);
        });
    // In a short graph a level label that would overlap one already drawn is left out.
    ChartAxes::drawLevelLabels(
        painter, plot, y, axis, labelFont, DisplayColors::color(ColorRole::tertiary, colors), true, labels_);

    // Cue markers: a dashed rule with the label above it, moved sideways into the plot; a
    // label that would run into the one before it is left out, its rule stays.
    QPen rule(DisplayColors::color(ColorRole::secondary, colors, 0.35), 1);
    rule.setDashPattern({2, 3});
    rule.setCapStyle(Qt::FlatCap);
    rule.setJoinStyle(Qt::MiterJoin);
    painter.setFont(labelFont);
    const double leastGap = ChartAxes::leastLabelGap(labelFont);
    std::optional<double> lastRight;
    for (const auto& marker : markers_) {
        // A marker outside the window's time range is drawn on the nearest plot edge.
        const double at = std::clamp(xOf(marker.date), plot.left(), plot.right());
        painter.setPen(rule);
        // The whole rule, drawn a band at a time: its dashes are as drawn in one go.
        RowBands::paint(painter, QRectF(at - 1, plot.top() - 1, 2, plot.height() + 2),
            [&] { painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom())); });
        const QString label = fromOutside(marker.label);
        const double labelWidth = labelMetrics.horizontalAdvance(label);
        // The label starts at its rule but is pulled left to end inside the plot. For example,
        // with the plot's right edge at 300, a 40 px label and a rule at 290, the label starts at
        // 260.
        const double left = std::max(plot.left(), std::min(at, plot.right() - labelWidth));
        if (lastRight && left < *lastRight + leastGap)
            continue;
        painter.setPen(DisplayColors::color(ColorRole::tertiary, colors));
        painter.drawText(QPointF(left, plot.top() - 2 - labelMetrics.descent()), label);
        // Only drawn labels move lastRight, so a skipped label never blocks the next one.
        lastRight = left + labelWidth;
    }

    if (points_.empty())
        return;
    vertices_.clear();
    for (const auto& point : points_)
        vertices_.emplace_back(xOf(point.date), y(domain_.clamp(point.level)));
    const QColor accent = DisplayColors::color(ColorRole::accent, colors);
    QPen line(accent, lineWidth_);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    ColumnStroke::draw(painter, MonotoneCurve::path(vertices_));
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    // The dot marks the newest point.
    painter.drawEllipse(vertices_.back(), dotRadius, dotRadius);
}

void LevelGraph::changeEvent(QEvent* event)
{
    // Locale changes the label digits and palette changes the colours, and both are read at paint
    // time.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace viruro

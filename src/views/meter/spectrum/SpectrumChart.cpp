/*
 * Charts one resolution's band levels and peaks as bars or as a line over a logarithmic frequency
 * axis and an auto-ranged level axis. displayChanged rebuilds the rows from the meter's display
 * for the current resolution and, where the level range and the cursor stay as they were, repaints
 * only the plot. The level domain is derived from the rows' peaks on each call, and plotArea
 * caches its layout by domain and size. Painting draws the grids and, unless only the plot is
 * being repainted, the axis labels, then the bars or the line clipped around the plot, then the
 * hover readout. Pointer moves store a hovered frequency, which selects the row that is
 * highlighted and read out.
 */
#include "views/meter/spectrum/SpectrumChart.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>

#include "common/NumberText.h"
#include "measurement/spectrum/Spectrum.h"
#include "views/common/raster/ColumnStroke.h"
#include "views/common/DisplayColors.h"
#include "views/meter/LevelText.h"
#include "views/meter/MonotoneCurve.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

// The charted range; a band has a row only if it overlaps this range, and hovering counts only
// inside it.
constexpr ClosedRange<double> frequencyDomain{20, 20000};

// Whether a band reaches into 20 Hz…20 kHz, and so has a row.
bool isCharted(const SpectrumBand& band)
{
    // A band of 14–18 Hz has no row, one of 18–22 Hz has.
    return band.upper > frequencyDomain.lower && band.lower < frequencyDomain.upper;
}
// The feedback point covers 40 square points.
const double feedbackPointRadius = std::sqrt(40.0 / std::numbers::pi);

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QString waitingText()
{
    return QStringLiteral("Waiting for audio\u2026");
}

// Where the bars or the line may draw: a point around the plot.
QRectF spectrumClip(const QRectF& plot)
{
    // One point of slack on each side, so strokes and rounded edges at the plot's border are not
    // cut off.
    return plot.adjusted(-1, -1, 1, 1);
}

// The octave centres and their labels, alike in every locale.
const std::vector<AxisMark>& octaveMarks()
{
    static const std::vector<AxisMark> marks = [] {
        std::vector<AxisMark> result;
        for (double centre : Spectrum::octaveCenters)
            result.push_back({centre, text(Spectrum::shortLabel(centre))});
        return result;
    }();
    return marks;
}

} // namespace

std::pair<double, double> SpectrumChart::Band::barExtent(double fill) const
{
    // Shrinks the band symmetrically on a log scale to the `fill` fraction of its log width. For
    // 100–200 Hz with fill 0.8, ratio 2 gives k = 2^0.1 ≈ 1.072 and a bar of about 107.2–186.6 Hz,
    // whose own ratio is 2^0.8.
    const double ratio = geometry.upper / geometry.lower;
    const double k = std::pow(ratio, (1 - fill) / 2);
    return {geometry.lower * k, geometry.upper / k};
}

SpectrumChart::SpectrumChart(MeterModel& liveMeter, SpectrumResolution resolution, Style style, QWidget* parent)
    : QWidget(parent), meter_(liveMeter), resolution_(resolution), style_(style)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    meter_.watch(&MeterModel::spectrumChanged, this, [this] { displayChanged(); });
    // A new warning changes only colours and the dot, not the rows.
    meter_.watch(&MeterModel::feedbackWarningChanged, this, [this] { update(); });
    // Fills the rows, the accessible name and the description from the start.
    displayChanged();
}

void SpectrumChart::setReplay(std::optional<ReplayContext> replay)
{
    if (meter_.setReplay(std::move(replay)))
        displayChanged();
}

void SpectrumChart::setResolution(SpectrumResolution resolution)
{
    if (resolution == resolution_)
        return;
    resolution_ = resolution;
    displayChanged();
}

void SpectrumChart::setStyle(Style style)
{
    if (style == style_)
        return;
    style_ = style;
    // The rows stay as they are; only the drawing changes.
    update();
}

std::vector<SpectrumChart::Band> SpectrumChart::rows(
    const std::optional<BandDisplay>& display, SpectrumResolution resolution)
{
    std::vector<Band> result;
    if (!display)
        return result;
    const auto& table = bands(resolution);
    // Levels beyond the band table, or bands beyond the levels, are left out.
    const std::size_t count = std::min(table.size(), display->levels.size());
    for (std::size_t i = 0; i < count; ++i) {
        const SpectrumBand& band = table[i];
        if (!isCharted(band))
            continue;
        const double level = display->levels[i];
        // A band without a peak uses its level as its peak.
        const double peak = i < display->peaks.size() ? display->peaks[i] : level;
        // The index stays the band's index in the table even when uncharted bands before it were
        // skipped.
        result.push_back({static_cast<int>(i), band, level, peak});
    }
    return result;
}

ClosedRange<double> SpectrumChart::levelDomain(std::span<const double> peaks)
{
    std::optional<double> highest;
    for (double peak : peaks)
        if (!std::isnan(peak) && (!highest || peak > *highest))
            highest = peak;
    // No usable peak, or a highest peak at or below 0 or infinite, gives the default of 20–100 dB.
    if (!highest || *highest <= 0 || !std::isfinite(*highest))
        return {20, 100};
    // The top is 3 dB above the highest peak, rounded up to a multiple of 10 and at least 60, and
    // the span is 80 dB unless held at 0: a peak of 72 gives 0–80, one of 95 gives 20–100, one of
    // 30 gives 0–60.
    const double top = std::max(std::ceil((*highest + 3) / 10) * 10, 60.0);
    return {std::max(top - 80, 0.0), top};
}

QString SpectrumChart::accessibilitySummary(std::span<const Band> rows)
{
    const Band* loudest = nullptr;
    // Non-finite levels are skipped; on a tie the first row stays, since the comparison is strict.
    for (const auto& row : rows)
        if (std::isfinite(row.level) && (!loudest || row.level > loudest->level))
            loudest = &row;
    if (!loudest)
        return QStringLiteral("No signal");
    // Rounded to whole decibels, or 0 if the level can't be taken as an integer.
    const auto level = NumberText::roundedInteger(loudest->level).value_or(0);
    return QStringLiteral("Loudest band %1 at %2 decibels").arg(text(Spectrum::format(loudest->geometry.center))).arg(level);
}

std::optional<std::size_t> SpectrumChart::rowContaining(std::span<const Band> rows, double frequency)
{
    // If more than one row contains the frequency, the first in order is returned.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].geometry.contains(frequency))
            return i;
    return std::nullopt;
}

double SpectrumChart::barFill(SpectrumResolution resolution)
{
    return resolution == SpectrumResolution::twentyFourth ? 0.8 : 0.72;
}

namespace {

// The frequencies across the plot: 20 Hz…20 kHz with room on either side, alike at every
// resolution, for the bars of the end bands, which reach past them by part of their band.
// The highest bar stays whole and clear of the level labels.
const ClosedRange<double>& axisDomain()
{
    static const ClosedRange<double> domain = [] {
        // The widest factor by which any charted bar, at any resolution, reaches past 20 Hz or 20
        // kHz; starting at 1 means the domain never shrinks. A bar reaching down to 18 Hz gives 20
        // / 18 ≈ 1.11 and a domain of about 18 Hz to 22.2 kHz.
        double overhang = 1;
        for (SpectrumResolution resolution : allSpectrumResolutions) {
            for (const SpectrumBand& band : bands(resolution)) {
                if (!isCharted(band))
                    continue;
                // A Band made only to borrow barExtent; its index, level and peak are not read.
                const auto [low, high] = SpectrumChart::Band{0, band, 0, 0}.barExtent(SpectrumChart::barFill(resolution));
                overhang = std::max({overhang, frequencyDomain.lower / low, high / frequencyDomain.upper});
            }
        }
        return ClosedRange<double>{frequencyDomain.lower / overhang, frequencyDomain.upper * overhang};
    }();
    return domain;
}

} // namespace

void SpectrumChart::displayChanged()
{
    setAccessibleName(text(title(resolution_)) + QStringLiteral(" spectrum"));
    std::vector<Band> fresh = rows(meter_->display(resolution_), resolution_);
    // The meter reports every change of its spectra; this resolution's bands may be as they were.
    if (fresh == rows_ && !accessibleDescription().isEmpty())
        return;
    const bool wasEmpty = rows_.empty();
    // Taken before the rows are replaced, since domain() reads `rows_`.
    const ClosedRange<double> before = domain();
    rows_ = std::move(fresh);
    setAccessibleDescription(accessibilitySummary(rows_));
    // While the range, the axes and the cursor stay as they are, only the plot changes.
    if (!wasEmpty && !rows_.empty() && !hoverFrequency_ && domain() == before)
        update(plotUpdateArea());
    else
        update();
}

ClosedRange<double> SpectrumChart::domain() const
{
    // `peaks_` is scratch storage reused by each call, so domain() allocates only when the row
    // count grows; the domain is computed afresh on every call.
    peaks_.clear();
    for (const auto& row : rows_)
        peaks_.push_back(row.peak);
    return levelDomain(peaks_);
}

std::vector<AxisMark> SpectrumChart::levelMarks(const ClosedRange<double>& domain) const
{
    std::vector<AxisMark> marks;
    for (double value : axisMarks(domain, 10)) {
        const auto whole = NumberText::truncatedInteger(value);
        // Only whole values that are multiples of 20 get a label, in the widget's locale: 40 is
        // shown, 30 gets an empty text.
        marks.push_back({value, whole && *whole % 20 == 0 ? locale().toString(static_cast<qlonglong>(*whole)) : QString()});
    }
    return marks;
}

QRectF SpectrumChart::plotArea() const
{
    const PlotKey key{domain(), size()};
    // The key misses font and locale, so changeEvent drops the cached area when those change.
    if (plotArea_ && plotArea_->first == key)
        return plotArea_->second;
    const QFont labelFont = Typography::font(TextStyle::caption2);
    const double trailing = ChartAxes::trailingLabelWidth(levelMarks(key.domain), labelFont, labels_);
    const double bottom = ChartAxes::bottomLabelHeight(labelFont);
    // The plot starts one point down, leaves room on the right for the level labels and at the
    // bottom for the frequency labels, and never takes a negative size.
    const QRectF area(0, 1, std::max(0.0, width() - trailing), std::max(0.0, height() - bottom - 1));
    plotArea_.emplace(key, area);
    return area;
}

QRect SpectrumChart::plotUpdateArea() const
{
    // The spectrum is clipped to that; the labels lie further out.
    return spectrumClip(plotArea()).toAlignedRect();
}

QSize SpectrumChart::sizeHint() const
{
    return QSize(200, 120);
}

void SpectrumChart::hoverAt(double x)
{
    const QRectF plot = plotArea();
    std::optional<double> frequency;
    // A plot without width can't be inverted, so there is no hover.
    if (plot.width() > 0) {
        const LogScale scale(axisDomain(), 0, plot.width());
        const double f = scale.invert(x - plot.left());
        // The axis reaches past 20 Hz…20 kHz, but the overhang outside that range is not hovered.
        if (f >= frequencyDomain.lower && f <= frequencyDomain.upper)
            frequency = f;
    }
    // Repaints only when the hovered frequency changed.
    if (frequency == hoverFrequency_)
        return;
    hoverFrequency_ = frequency;
    update();
}

void SpectrumChart::clearHover()
{
    if (!hoverFrequency_)
        return;
    hoverFrequency_.reset();
    update();
}

void SpectrumChart::mouseMoveEvent(QMouseEvent* event)
{
    hoverAt(event->position().x());
    QWidget::mouseMoveEvent(event);
}

void SpectrumChart::leaveEvent(QEvent* event)
{
    clearHover();
    QWidget::leaveEvent(event);
}

void SpectrumChart::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::LocaleChange:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        // Label sizes depend on font and locale, so the cached plot area is stale.
        plotArea_.reset();
        update();
        break;
    case QEvent::PaletteChange:
        // Only the colours change.
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void SpectrumChart::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QFont labelFont = Typography::font(TextStyle::caption2);

    const ClosedRange<double> domain = this->domain();
    const QRectF plot = plotArea();
    const LinearScale y(domain, plot.bottom(), plot.top());
    const LogScale x(axisDomain(), plot.left(), plot.right());

    const std::vector<AxisMark>& octaves = octaveMarks();
    // The frequency grid is drawn on every paint, while the level grid goes through a cached layer
    // keyed by the plot, the domain and the colour.
    ChartAxes::drawFrequencyGrid(painter, plot, x, octaves, DisplayColors::color(ColorRole::quaternary, colors, 0.6),
        colors.color(QPalette::Window));
    const QColor gridColor = DisplayColors::color(ColorRole::quaternary, colors);
    levelGrid_.paint(painter, GridKey{plot, domain, gridColor}, size(), painter.device()->devicePixelRatioF(),
        [&](QPainter& layer) {
            layer.setRenderHint(QPainter::Antialiasing);
            ChartAxes::drawLevelGrid(layer, plot, y, levelMarks(domain), gridColor);
        });
    // The labels lie outside the plot: a repaint of the plot alone leaves them be.
    if (!plotUpdateArea().contains(event->rect())) {
        ChartAxes::drawFrequencyLabels(
            painter, plot, x, octaves, labelFont, DisplayColors::color(ColorRole::secondary, colors), labels_);
        ChartAxes::drawLevelLabels(painter, plot, y, levelMarks(domain), labelFont,
            DisplayColors::color(ColorRole::tertiary, colors), true, labels_);
    }

    // Without rows only the grids, the labels and the waiting text are drawn.
    if (rows_.empty()) {
        painter.setFont(Typography::font(TextStyle::callout));
        painter.setPen(DisplayColors::color(ColorRole::tertiary, colors));
        painter.drawText(rect(), Qt::AlignCenter, waitingText());
        return;
    }

    std::optional<std::size_t> feedbackRow;
    if (const auto& warning = meter_->feedbackWarning())
        feedbackRow = rowContaining(rows_, warning->frequency);
    std::optional<std::size_t> hoverRow;
    if (hoverFrequency_)
        hoverRow = rowContaining(rows_, *hoverFrequency_);

    painter.save();
    // The bars and the line stay within a point of the plot, clear of the labels.
    painter.setClipRect(spectrumClip(plot));
    if (style_ == Style::bars)
        paintBars(painter, plot, domain, feedbackRow, hoverRow);
    else
        paintLine(painter, plot, domain, feedbackRow);
    painter.restore();

    if (hoverRow)
        paintCursor(painter, plot, rows_[*hoverRow]);
}

void SpectrumChart::paintBars(QPainter& painter, const QRectF& plot, const ClosedRange<double>& domain,
    std::optional<std::size_t> feedbackRow, std::optional<std::size_t> hoverRow)
{
    const QPalette& colors = palette();
    const double ratio = devicePixelRatioF();
    // The bars are composited in device pixels on a layer over the plot.
    const LinearScale y(domain, plot.height() * ratio, 0);
    const LogScale x(axisDomain(), 0, plot.width() * ratio);
    const double fill = barFill(resolution_);
    // Corner radius of 1.5 points for third-octave bars and 0.5 otherwise.
    const double radius = (resolution_ == SpectrumResolution::third ? 1.5 : 0.5) * ratio;
    const QColor orange = DisplayColors::color(ColorRole::orange, colors);
    const QColor accent = DisplayColors::color(ColorRole::accent, colors, 0.8);
    const QColor hovered = DisplayColors::color(ColorRole::accent, colors);
    const QColor tick = DisplayColors::color(ColorRole::primary, colors, 0.55);
    const double floor = y(domain.lower);

    // The layer matches the plot in device pixels; reset starts it afresh on each paint.
    bars_.reset((plot.size() * ratio).toSize(), ratio);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Band& row = rows_[i];
        const auto [low, high] = row.barExtent(fill);
        const double left = x(low);
        const double right = x(high);
        // Levels outside the domain are clamped, so bars stop at the top or at the floor.
        const double top = y(domain.clamp(row.level));
        bars_.fill(QRectF(left, top, right - left, floor - top), radius,
            i == feedbackRow ? orange : i == hoverRow ? hovered : accent);
        // A peak tick 1.5 points tall, centred on the clamped peak.
        bars_.fill(QRectF(left, y(domain.clamp(row.peak)) - 0.75 * ratio, right - left, 1.5 * ratio), 0, tick);
    }
    bars_.draw(painter, plot.topLeft());
}

void SpectrumChart::paintLine(QPainter& painter, const QRectF& plot, const ClosedRange<double>& domain,
    std::optional<std::size_t> feedbackRow)
{
    const QPalette& colors = palette();
    const LinearScale y(domain, plot.bottom(), plot.top());
    const LogScale x(axisDomain(), plot.left(), plot.right());
    const QColor accent = DisplayColors::color(ColorRole::accent, colors);

    vertices_.clear();
    // The dashed peak curve is drawn first, under the level area and the level line.
    for (const auto& row : rows_)
        vertices_.emplace_back(x(row.geometry.center), y(domain.clamp(row.peak)));
    QPen peakPen(DisplayColors::color(ColorRole::primary, colors, 0.35), 1);
    peakPen.setDashPattern({2, 2});
    peakPen.setCapStyle(Qt::FlatCap);
    peakPen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(peakPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(MonotoneCurve::path(vertices_));

    vertices_.clear();
    for (const auto& row : rows_)
        vertices_.emplace_back(x(row.geometry.center), y(domain.clamp(row.level)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(DisplayColors::color(ColorRole::accent, colors, 0.12));
    // A faint fill between the level curve and the domain's floor.
    painter.drawPath(MonotoneCurve::area(vertices_, y(domain.lower)));
    QPen levelPen(accent, 2);
    levelPen.setCapStyle(Qt::RoundCap);
    levelPen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(levelPen);
    painter.setBrush(Qt::NoBrush);
    ColumnStroke::draw(painter, MonotoneCurve::path(vertices_));

    const auto& warning = meter_->feedbackWarning();
    // The dot sits at the warning's own frequency, at the height of its band's level.
    if (warning && feedbackRow) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(DisplayColors::color(ColorRole::orange, colors));
        painter.drawEllipse(QPointF(x(warning->frequency), y(domain.clamp(rows_[*feedbackRow].level))),
            feedbackPointRadius, feedbackPointRadius);
    }
}

void SpectrumChart::paintCursor(QPainter& painter, const QRectF& plot, const Band& row) const
{
    const QPalette& colors = palette();
    const LogScale x(axisDomain(), plot.left(), plot.right());
    // The rule sits at the hovered frequency itself, not at the band centre.
    const double at = x(*hoverFrequency_);
    painter.setPen(QPen(DisplayColors::color(ColorRole::secondary, colors, 0.6), 1));
    painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));

    const QString first = text(Spectrum::format(*hoverFrequency_)) + QStringLiteral(" \u00B7 ")
        + LevelText::oneDecimal(row.level, locale()) + QStringLiteral(" dB");
    const QString second = text(shortTitle(resolution_)) + QStringLiteral(" oct band ")
        + text(Spectrum::format(row.geometry.lower)) + QStringLiteral("\u2013")
        + text(Spectrum::format(row.geometry.upper));
    const QFont firstFont = Typography::font(TextStyle::caption, QFont::DemiBold);
    const QFont secondFont = Typography::font(TextStyle::caption2);
    const QFontMetricsF firstMetrics(firstFont);
    const QFontMetricsF secondMetrics(secondFont);
    // Seven points of padding on each side, four above and below, and one point between the lines.
    const QSizeF box(std::max(firstMetrics.horizontalAdvance(first), secondMetrics.horizontalAdvance(second)) + 14,
        firstMetrics.height() + 1 + secondMetrics.height() + 8);
    // Centred on the rule above the plot, moved to stay inside the chart.
    const double left = std::clamp(at - box.width() / 2, 0.0, std::max(0.0, width() - box.width()));
    // The plot starts a point from the top, so the box is usually held at 0 and covers the top of
    // the plot.
    const double top = std::clamp(plot.top() - box.height(), 0.0, std::max(0.0, height() - box.height()));
    const QRectF frame(QPointF(left, top), box);

    QColor material = colors.color(QPalette::Window);
    material.setAlphaF(0.92f);
    painter.setPen(QPen(DisplayColors::color(ColorRole::quaternary, colors), 0.5));
    painter.setBrush(material);
    painter.drawRoundedRect(frame, 6, 6);
    painter.setFont(firstFont);
    painter.setPen(DisplayColors::color(ColorRole::primary, colors));
    // Baselines sit at the top padding plus each font's ascent, the second below the first line's
    // height and its one-point gap.
    painter.drawText(QPointF(frame.left() + 7, frame.top() + 4 + firstMetrics.ascent()), first);
    painter.setFont(secondFont);
    painter.setPen(DisplayColors::color(ColorRole::secondary, colors));
    painter.drawText(
        QPointF(frame.left() + 7, frame.top() + 4 + firstMetrics.height() + 1 + secondMetrics.ascent()), second);
}

} // namespace viruro

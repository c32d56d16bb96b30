/*
 * Draws a microphone correction as a curve of level against a logarithmic frequency axis. evaluate
 * runs whenever the correction changes and precomputes the sampled points, the symmetric level
 * domain and the spoken summary. paintEvent only maps these onto the widget's current size with
 * LogScale and LinearScale, then draws the grid, the axis labels, a 0 dB rule and the curve
 * through ChartAxes and MonotoneCurve.
 */
#include "views/settings/calibration/ResponseChart.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QPainter>

#include "measurement/spectrum/Spectrum.h"
#include "views/common/chart/ChartScale.h"
#include "views/common/DisplayColors.h"
#include "views/meter/MonotoneCurve.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

constexpr ClosedRange<double> responseFrequencyDomain{20, 20000};
// Responses are clamped to ±20 dB, so an extreme value at one end cannot stretch the level axis
// beyond that.
constexpr double responseLimit = 20;
constexpr double minimumSpan = 3;
constexpr double chartHeight = 130;
constexpr double verticalPadding = 4;

QString oneDecimal(double value)
{
    return QLocale().toString(value, 'f', 1);
}

} // namespace

ResponseChart::ResponseChart(MicrophoneCorrection correction, QWidget* parent)
    : QWidget(parent), correction_(std::move(correction))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed at 130 + 2 × 4 = 138 pixels, and only the width follows the layout.
    setFixedHeight(static_cast<int>(chartHeight + 2 * verticalPadding));
    setAccessibleName(QStringLiteral("Microphone response relative to 1 kilohertz"));
    evaluate();
}

void ResponseChart::setCorrection(MicrophoneCorrection correction)
{
    // An equal correction skips both the recomputation and the repaint.
    if (correction == correction_)
        return;
    correction_ = std::move(correction);
    evaluate();
}

const std::vector<double>& ResponseChart::frequencies()
{
    // Built once: 20·2^(k/12) for k = 1…119 stays at or below 20 kHz (k = 119 gives about 19.3
    // kHz), while k = 120 gives 20.48 kHz and is dropped, so the list holds 120 frequencies.
    static const std::vector<double> list = [] {
        std::vector<double> result{20};
        for (int k = 1; k <= 120; ++k) {
            const double frequency = 20 * std::pow(2.0, k / 12.0);
            if (frequency <= 20000)
                result.push_back(frequency);
        }
        return result;
    }();
    return list;
}

const std::vector<double>& ResponseChart::frequencyMarks()
{
    static const std::vector<double> marks{31.5, 125, 500, 2000, 8000};
    return marks;
}

std::vector<QPointF> ResponseChart::points(const MicrophoneCorrection& correction)
{
    std::vector<QPointF> result;
    result.reserve(frequencies().size());
    for (double frequency : frequencies())
        result.emplace_back(
            frequency, std::clamp(correction.response(frequency), -responseLimit, responseLimit));
    return result;
}

ClosedRange<double> ResponseChart::levelDomain(const std::vector<QPointF>& points)
{
    double peak = 0;
    for (const QPointF& point : points)
        if (std::isfinite(point.y()))
            peak = std::max(peak, std::abs(point.y()));
    // A peak of 4.3 dB gives ceil 5 + 1 = 6, so the domain is −6…+6; a peak of 0.5 dB gives 2,
    // which is raised to 3.
    const double span = std::max(std::ceil(peak) + 1, minimumSpan);
    return {-span, span};
}

QString ResponseChart::levelLabel(double value)
{
    const long rounded = std::lround(value);
    const QString number = QLocale().toString(static_cast<qlonglong>(rounded));
    // Only positive values get a "+", so zero reads "0 dB" and negatives keep the locale's minus
    // sign.
    return (rounded > 0 ? QStringLiteral("+") + number : number) + QStringLiteral(" dB");
}

std::vector<AxisMark> ResponseChart::levelMarks(const ClosedRange<double>& domain)
{
    std::vector<AxisMark> marks;
    for (double value : axisMarks(domain, niceStep(domain.span(), 6)))
        marks.push_back({value, levelLabel(value)});
    return marks;
}

QString ResponseChart::summary(const MicrophoneCorrection& correction)
{
    auto at = [&](double frequency) {
        // The same clamp as in points, so the spoken values match the plotted curve.
        return oneDecimal(std::clamp(correction.response(frequency), -responseLimit, responseLimit));
    };
    return at(50) + QStringLiteral(" dB at 50 hertz, ") + at(10000) + QStringLiteral(" dB at 10 kilohertz");
}

QSize ResponseChart::sizeHint() const
{
    return QSize(320, static_cast<int>(chartHeight + 2 * verticalPadding));
}

void ResponseChart::evaluate()
{
    points_ = points(correction_);
    domain_ = levelDomain(points_);
    setAccessibleDescription(summary(correction_));
    update();
}

void ResponseChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QFont labelFont = Typography::font(TextStyle::caption2);
    const QColor labelColor = DisplayColors::color(ColorRole::secondary, colors);
    const QColor gridColor = DisplayColors::color(ColorRole::tertiary, colors);

    const std::vector<AxisMark> levels = levelMarks(domain_);
    std::vector<AxisMark> frequencies;
    for (double mark : frequencyMarks())
        frequencies.push_back({mark, QString::fromStdString(Spectrum::shortLabel(mark))});

    const double trailing = ChartAxes::trailingLabelWidth(levels, labelFont);
    const double bottom = ChartAxes::bottomLabelHeight(labelFont);
    // The plot leaves room on the right for the level labels and below for the frequency labels;
    // max(0, …) keeps the rectangle from going negative when the widget is too small.
    const QRectF plot(0, verticalPadding, std::max(0.0, width() - trailing),
        std::max(0.0, height() - 2 * verticalPadding - bottom));
    const LogScale x(responseFrequencyDomain, plot.left(), plot.right());
    // Bottom and top are swapped so that positive levels plot higher; because the domain is
    // symmetric, y(0) falls in the middle of the plot.
    const LinearScale y(domain_, plot.bottom(), plot.top());

    // The grid and labels are drawn first so that the rule and the curve end up on top of them.
    ChartAxes::drawFrequencyGrid(painter, plot, x, frequencies, gridColor, colors.color(QPalette::Window));
    ChartAxes::drawLevelGrid(painter, plot, y, levels, gridColor);
    ChartAxes::drawFrequencyLabels(painter, plot, x, frequencies, labelFont, labelColor);
    ChartAxes::drawLevelLabels(painter, plot, y, levels, labelFont, labelColor, true);

    // The flat response.
    painter.setPen(QPen(DisplayColors::color(ColorRole::secondary, colors, 0.5), 1));
    painter.drawLine(QPointF(plot.left(), y(0)), QPointF(plot.right(), y(0)));

    std::vector<QPointF> line;
    line.reserve(points_.size());
    for (const QPointF& point : points_)
        line.emplace_back(x(point.x()), y(point.y()));
    QPen pen(DisplayColors::color(ColorRole::accent, colors), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(MonotoneCurve::path(line));
}

} // namespace viruro

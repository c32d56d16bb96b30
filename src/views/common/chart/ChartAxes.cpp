/*
 * Draws chart grid lines and axis labels from lists of AxisMark values, placed in pixels by the
 * chart's scales. Each function that measures or draws labels comes in two forms: one takes a
 * LabelTexts cache, and the other makes a temporary cache for a single call. All label text is
 * measured and drawn through that cache. Level labels sit right of the plot and are kept within
 * its height; frequency labels sit below it and are thinned from left to right.
 */
#include "views/common/chart/ChartAxes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace viruro::ChartAxes {

namespace {

QPen gridPen(const QColor& color)
{
    // A 0.5-wide pen with flat caps, so each line ends exactly at the plot's edges.
    QPen pen(color, 0.5);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

} // namespace

double trailingLabelWidth(const std::vector<AxisMark>& marks, const QFont& font)
{
    LabelTexts texts;
    return trailingLabelWidth(marks, font, texts);
}

double trailingLabelWidth(const std::vector<AxisMark>& marks, const QFont& font, LabelTexts& texts)
{
    double width = 0;
    for (const auto& mark : marks)
        width = std::max(width, mark.label.isEmpty() ? 0.0 : texts.width(mark.label, font));
    // The gap is added only when some label has width, so marks with no labels take no room.
    return width > 0 ? width + labelGap : 0;
}

double bottomLabelHeight(const QFont& font)
{
    // Two pixels above the text, the same offset drawFrequencyLabels places labels at.
    return QFontMetricsF(font).height() + 2;
}

void drawLevelGrid(QPainter& painter, const QRectF& plot, const LinearScale& y, const std::vector<AxisMark>& marks,
    const QColor& color)
{
    painter.setPen(gridPen(color));
    for (const auto& mark : marks) {
        const double at = y(mark.value);
        painter.drawLine(QPointF(plot.left(), at), QPointF(plot.right(), at));
    }
}

void drawLevelLabels(QPainter& painter, const QRectF& plot, const LinearScale& y, const std::vector<AxisMark>& marks,
    const QFont& font, const QColor& color, bool hideCollisions)
{
    LabelTexts texts;
    drawLevelLabels(painter, plot, y, marks, font, color, hideCollisions, texts);
}

void drawLevelLabels(QPainter& painter, const QRectF& plot, const LinearScale& y, const std::vector<AxisMark>& marks,
    const QFont& font, const QColor& color, bool hideCollisions, LabelTexts& texts)
{
    const double height = QFontMetricsF(font).height();
    painter.setPen(color);
    std::vector<QRectF> drawn;
    for (const auto& mark : marks) {
        if (mark.label.isEmpty())
            continue;
        // Left-aligned and centred on the mark, in a box the label's own size; a mark on the
        // plot's top or bottom edge keeps its label whole, inside the plot's height.
        QRectF box(plot.right() + labelGap, y(mark.value) - height / 2, texts.width(mark.label, font), height);
        // The upper bound is itself kept at or above plot.top(), so a plot shorter than one label
        // still gives a valid range and the label sits at the top.
        box.moveTop(std::clamp(box.top(), plot.top(), std::max(plot.top(), plot.bottom() - box.height())));
        // Each label is tested against every label drawn before it, so when two overlap the
        // earlier mark keeps its label.
        if (hideCollisions
            && std::any_of(drawn.begin(), drawn.end(), [&](const QRectF& other) { return other.intersects(box); }))
            continue;
        texts.draw(painter, box.topLeft(), mark.label, font);
        drawn.push_back(box);
    }
}

void drawFrequencyGrid(QPainter& painter, const QRectF& plot, const LogScale& x, const std::vector<AxisMark>& marks,
    const QColor& color, const QColor& background)
{
    // Without a paint device the ratio is taken as 1.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A 0.5-point line covers that share of one device pixel, or whole pixels when denser.
    const double pixels = 0.5 * ratio;
    // At ratio 1 the half-pixel line is drawn one pixel wide at half the alpha; at ratio 3, 1.5
    // device pixels round to 2 at full alpha.
    const double width = std::max(1.0, std::round(pixels)) / ratio;
    const double alpha = color.alphaF() * std::min(1.0, pixels);
    // The colour is blended over background by hand and used without alpha, so every line is
    // filled opaque.
    QColor opaque;
    opaque.setRgbF(static_cast<float>(color.redF() * alpha + background.redF() * (1 - alpha)),
        static_cast<float>(color.greenF() * alpha + background.greenF() * (1 - alpha)),
        static_cast<float>(color.blueF() * alpha + background.blueF() * (1 - alpha)));
    painter.save();
    // With antialiasing off and edges on device pixels, each line covers whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& mark : marks) {
        // The line's left edge moves down to the nearest device pixel boundary.
        const double at = std::floor(x(mark.value) * ratio) / ratio;
        painter.fillRect(QRectF(at, plot.top(), width, plot.height()), opaque);
    }
    painter.restore();
}

double leastLabelGap(const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
}

void drawFrequencyLabels(QPainter& painter, const QRectF& plot, const LogScale& x,
    const std::vector<AxisMark>& marks, const QFont& font, const QColor& color)
{
    LabelTexts texts;
    drawFrequencyLabels(painter, plot, x, marks, font, color, texts);
}

void drawFrequencyLabels(QPainter& painter, const QRectF& plot, const LogScale& x,
    const std::vector<AxisMark>& marks, const QFont& font, const QColor& color, LabelTexts& texts)
{
    painter.setPen(color);
    // In a narrow chart a label that would run into the one before it is left out.
    const double gap = leastLabelGap(font);
    std::optional<double> lastRight;
    for (const auto& mark : marks) {
        const double width = texts.width(mark.label, font);
        const double left = x(mark.value) - width / 2;
        // The test is against the last label drawn, not the last mark, so after a skip the next
        // label is spaced from the one still shown.
        if (lastRight && left < *lastRight + gap)
            continue;
        // The label's top sits two pixels below the plot.
        texts.draw(painter, QPointF(left, plot.bottom() + 2), mark.label, font);
        lastRight = left + width;
    }
}

} // namespace viruro::ChartAxes

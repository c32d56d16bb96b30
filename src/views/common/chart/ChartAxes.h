#pragma once

#include <vector>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include "views/common/chart/ChartScale.h"
#include "views/common/text/LabelTexts.h"

class QPainter;

namespace viruro {

// One axis mark with its label text (empty for a grid line without label).
struct AxisMark {
    double value = 0;
    QString label;
};

// The grids and axis labels the charts share: level grids with labels at the trailing
// edge, frequency grids with labels under the plot. Grid lines are 0.5 wide. A chart that
// paints often keeps its label texts laid out in a LabelTexts of its own.
namespace ChartAxes {

constexpr double labelGap = 4;
// The least room between two labels side by side, a space of their font, so that they
// never read as one ("1" and "5" as "15"); one closer to the label before it is left out.
double leastLabelGap(const QFont& font);

// The width the trailing labels take beside the plot, gap included.
double trailingLabelWidth(const std::vector<AxisMark>& marks, const QFont& font);
double trailingLabelWidth(const std::vector<AxisMark>& marks, const QFont& font, LabelTexts& texts);
// The height the labels under the plot take, gap included.
double bottomLabelHeight(const QFont& font);

void drawLevelGrid(QPainter& painter, const QRectF& plot, const LinearScale& y, const std::vector<AxisMark>& marks,
    const QColor& color);
// Labels centred on their marks right of the plot, moved in to stay within its height;
// with `hideCollisions`, a label that would overlap one already drawn is left out.
void drawLevelLabels(QPainter& painter, const QRectF& plot, const LinearScale& y, const std::vector<AxisMark>& marks,
    const QFont& font, const QColor& color, bool hideCollisions);
void drawLevelLabels(QPainter& painter, const QRectF& plot, const LinearScale& y, const std::vector<AxisMark>& marks,
    const QFont& font, const QColor& color, bool hideCollisions, LabelTexts& texts);

// Vertical lines snapped to device pixels and made opaque over `background` (the window
// behind the chart): tall translucent shapes are slow in the raster paint engine.
void drawFrequencyGrid(QPainter& painter, const QRectF& plot, const LogScale& x, const std::vector<AxisMark>& marks,
    const QColor& color, const QColor& background);
// Centred under their frequencies, below the plot; in a narrow chart a label that would
// run into the one before it is left out.
void drawFrequencyLabels(QPainter& painter, const QRectF& plot, const LogScale& x,
    const std::vector<AxisMark>& marks, const QFont& font, const QColor& color);
void drawFrequencyLabels(QPainter& painter, const QRectF& plot, const LogScale& x,
    const std::vector<AxisMark>& marks, const QFont& font, const QColor& color, LabelTexts& texts);

} // namespace ChartAxes
} // namespace viruro

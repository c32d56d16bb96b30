/*
 * Checks that stroking a long path a band of columns at a time, through ColumnStroke::draw, gives
 * exactly the pixels of one whole drawPath call. Both images come from the same stroked call with
 * the same pen, device pixel ratio and offset, and comparing them with zero tolerance must find no
 * differing pixel. Cases cover round, mitred and dashed pens, fractional ratios and offsets, a
 * two-point curve, and a path that turns back on itself.
 */
#include <cmath>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "views/common/raster/ColumnStroke.h"
#include "views/meter/MonotoneCurve.h"

// A long curve stroked a band of columns at a time gives the pixels of the same curve
// stroked whole.

using namespace viruro;
using namespace viruro::test;

namespace {

// A level over two minutes across a wide chart: a slow swing with a jagged ripple, points
// not on whole pixels, some runs flat.
QPainterPath jaggedCurve(int points, double width)
{
    std::vector<QPointF> vertices;
    for (int k = 0; k < points; ++k) {
        // Four points in every 37 sit flat at 60; the rest swing slowly under a fast ripple, so
        // the curve turns often.
        const double y = k % 37 < 4 ? 60 : 65 + 40 * std::sin(k * 0.05) + 9 * std::sin(k * 1.7);
        // x runs from 3.37 to 3.37 + width − 8, evenly spaced and off whole pixels.
        vertices.emplace_back(3.37 + k * (width - 8) / (points - 1), y);
    }
    return MonotoneCurve::path(vertices);
}

QImage stroked(const QPainterPath& path, const QPen& pen, double ratio, QPointF offset, bool inColumns)
{
    // The logical canvas is 760 × 150, so at ratio 1.5 the backing image is 1140 × 225.
    QImage image(QSize(760, 150) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // Both renders start from the same white, so any difference in partial coverage shows in the
    // pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The offset, such as 17 × 9.5, moves column edges off the path's own coordinates, as a chart
    // placed in a window does.
    painter.translate(offset);
    painter.setPen(pen);
    if (inColumns)
        ColumnStroke::draw(painter, path);
    else
        painter.drawPath(path);
    return image;
}

} // namespace

TEST(ColumnStroke, DrawsTheSamePixelsAsTheWholeStroke)
{
    QPen round(QColor(10, 132, 255), 2);
    round.setCapStyle(Qt::RoundCap);
    round.setJoinStyle(Qt::RoundJoin);
    QPen miter(QColor(200, 40, 40, 180), 3.5);
    miter.setJoinStyle(Qt::MiterJoin);
    QPen dashed(QColor(0, 0, 0, 90), 1);
    dashed.setDashPattern({2, 2});
    const struct {
        const char* name;
        QPen pen;
        int points;
        double ratio;
        QPointF offset;
    } cases[] = {
        {"level line", round, 480, 1, {0, 0}},
        {"level line at two pixels a point", round, 480, 2, {0, 0}},
        {"level line moved into a window", round, 240, 1, {17, 9.5}},
        {"level line at one and a half", round, 240, 1.5, {11, 3}},
        {"wide mitred line", miter, 300, 1, {0.25, 0}},
        {"dashed line", dashed, 300, 1, {0, 0}},
        {"two points", round, 2, 2, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPainterPath path = jaggedCurve(c.points, 740);
        const QImage whole = stroked(path, c.pen, c.ratio, c.offset, false);
        const QImage columns = stroked(path, c.pen, c.ratio, c.offset, true);
        // With zero tolerance the test expects identical pixels, not merely close ones.
        const ImageDifference difference = compareImages(columns, whole, 0);
        EXPECT_EQ(difference.differing, 0) << "at most " << difference.worst;
    }
}

TEST(ColumnStroke, APathThatTurnsBackIsDrawnWhole)
{
    QPainterPath loop;
    loop.moveTo(20, 20);
    loop.cubicTo(700, 20, 700, 120, 20, 120);
    // The cubic runs right and back left, and the line crosses back over it, so the path does not
    // move steadily along x.
    loop.lineTo(740, 60);
    const QPen pen(Qt::black, 2);
    EXPECT_EQ(compareImages(stroked(loop, pen, 1, {}, true), stroked(loop, pen, 1, {}, false), 0).differing, 0);
}

#pragma once

class QPainter;
class QPainterPath;

namespace viruro::ColumnStroke {

// Strokes `path` with the painter's pen exactly as QPainter::drawPath does, a band of device
// columns at a time. The raster engine works out a long stroke in slices of rows, and walks
// the whole outline again for every slice, so the cost of a curve across a wide chart grows
// with the square of its length. Each band strokes only the segments that reach it, clipped
// to its columns, which gives its pixels exactly as the whole stroke has them there.
//
// For one run of lines and curves whose x never goes back (a level over time, a spectrum
// over frequency) and a solid pen; any other path, a dashed or cosmetic pen or a rotated
// painter is drawn whole.
void draw(QPainter& painter, const QPainterPath& path);

} // namespace viruro::ColumnStroke

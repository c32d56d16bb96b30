#pragma once

#include <functional>

#include <QRectF>

class QPainter;

namespace viruro::RowBands {

// Runs `draw` once for each band of 40 device rows of `area`, the painter clipped to that
// band, so that a shape many rows tall is filled a band at a time. The raster paint engine
// hands a fill of more than 95 spans to Qt's global thread pool and waits for the parts;
// in bands it fills on the window's thread alone. Each band draws exactly the pixels the
// whole shape has there.
void paint(QPainter& painter, const QRectF& area, const std::function<void()>& draw);

} // namespace viruro::RowBands

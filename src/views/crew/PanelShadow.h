#pragma once

#include <QMarginsF>
#include <QRectF>

class QPainter;

namespace viruro {

// A soft shadow under a rounded panel, drawn in rings that fade outwards: the banners over
// the monitor cast one. Its blur and offset are points that do not follow the window scale.
struct PanelShadow {
    double blur = 10;
    double offsetY = 4;
    double opacity = 0.3;

    // The room the shadow needs around its panel.
    QMarginsF margins() const;
    void paint(QPainter& painter, const QRectF& panel, double cornerRadius) const;
};

} // namespace viruro

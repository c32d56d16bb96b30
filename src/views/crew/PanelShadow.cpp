/*
 * Computes the room a panel's shadow needs and paints the shadow as stacked, translucent rounded
 * rectangles.
 */
#include "views/crew/PanelShadow.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace viruro {

QMarginsF PanelShadow::margins() const
{
    // With blur 16 and offset 6, the margins are 16 left and right, 10 on top and 22 below; the
    // top never goes below zero.
    return QMarginsF(blur, std::max(0.0, blur - offsetY), blur, blur + offsetY);
}

void PanelShadow::paint(QPainter& painter, const QRectF& panel, double cornerRadius) const
{
    // There is one ring per point of blur, at least one, so a blur of 16 gives 16 rings.
    const int rings = std::max(1, static_cast<int>(std::ceil(blur)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Each ring adds a little darkness; together they fall off from the panel's edge like
    // a blurred copy of it.
    const QRectF base = panel.translated(0, offsetY);
    // The outermost ring is painted first; the inner rings overlap it, so darkness builds up
    // towards the panel.
    for (int ring = rings; ring >= 1; --ring) {
        const double grow = blur * ring / rings;
        const double weight = 1.0 - static_cast<double>(ring - 1) / rings;
        QColor shade(0, 0, 0);
        // With opacity 0.35 and 16 rings, the innermost ring's alpha is 0.35 × 2 / 16 ≈ 0.044, and
        // the outermost ring's is 1/256 of that.
        shade.setAlphaF(static_cast<float>(std::clamp(opacity * weight * weight * 2.0 / rings, 0.0, 1.0)));
        QPainterPath ringPath;
        ringPath.addRoundedRect(base.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), cornerRadius + grow / 2,
            cornerRadius + grow / 2);
        painter.fillPath(ringPath, shade);
    }
    painter.restore();
}

} // namespace viruro

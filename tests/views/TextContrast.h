#pragma once

#include <map>

#include <QImage>
#include <QWidget>

#include "views/common/DisplayColors.h"

namespace viruro::test {

// The colour that most of `widget`'s box shows in a picture of its window: what its text
// stands on.
inline QColor backgroundBehind(QWidget& widget)
{
    QWidget& window = *widget.window();
    const QImage image = window.grab().toImage();
    const double ratio = image.devicePixelRatio();
    const QRect box(widget.mapTo(&window, QPoint(0, 0)) * ratio, widget.size() * ratio);
    std::map<QRgb, int> seen;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.rect().contains(x, y))
                ++seen[image.pixel(x, y)];
    QRgb most = 0;
    int count = 0;
    for (const auto& [pixel, times] : seen) {
        if (times > count) {
            most = pixel;
            count = times;
        }
    }
    return QColor::fromRgb(most);
}

// The contrast of the text `label` paints against what it stands on.
inline double contrastOnBackground(QWidget& label)
{
    return DisplayColors::contrast(label.palette().color(label.foregroundRole()), backgroundBehind(label));
}

} // namespace viruro::test

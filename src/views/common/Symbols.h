#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace viruro {

// The few symbols the views draw themselves in place of the platform's symbol set.
namespace Symbols {

// A filled triangle with the exclamation mark cut out of it, filling `box`.
void drawWarningSign(QPainter& painter, const QRectF& box, const QColor& color);

// The warning sign, a disk drive and a bulleted list as pixmaps `size` logical pixels tall, drawn at
// `ratio` device pixels per logical pixel.
QPixmap warningSign(double size, const QColor& color, double ratio = 1);
QPixmap drive(double size, const QColor& color, double ratio = 1);
QPixmap list(double size, const QColor& color, double ratio = 1);

} // namespace Symbols
} // namespace viruro

#pragma once

#include <optional>

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include "views/common/DisplayColors.h"

class QPainter;

namespace viruro {

// The program's own pictograms: one-colour drawings bundled with the program and painted
// in a colour of the palette, so every desktop shows the same pictures in light and dark.
enum class Symbol {
    antenna,
    arrowTriangleCirclepath,
    backwardEndFill,
    batteryLow,
    bubbles,
    checkmark,
    checkmarkCircle,
    checkmarkCircleFill,
    circleFill,
    display,
    forwardEndFill,
    gauge,
    gobackward10,
    handRaisedFill,
    goforward10,
    internalDrive,
    listBullet,
    mic,
    micBadgeXmark,
    micSlash,
    micSlashFill,
    minusCircle,
    network,
    networkSlash,
    paperplaneFill,
    pauseFill,
    person2Wave2,
    playFill,
    playRectangle,
    recordCircle,
    sidebarRight,
    speakerFill,
    speakerWave2,
    sunMax,
    sunMin,
    trayFull,
    tuningfork,
    warning,
    warningFill,
    waveform,
    waveformBadgeExclamationmark,
    wifiExclamationmark,
};

namespace Symbols {

// The name of the symbol's drawing: "mic.slash", "exclamationmark.triangle.fill".
QString name(Symbol symbol);
// The symbol of that name.
std::optional<Symbol> named(const QString& name);

// Paints the symbol into the largest square centred in `rect`, in `color`.
void draw(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color);
// The symbol `size` logical pixels square, drawn at `ratio` device pixels per pixel.
QPixmap pixmap(Symbol symbol, const QColor& color, double size, double ratio = 1);
// An icon in a colour role of the application's palette, read each time it is drawn, so it
// follows a change of appearance; in the accent colour while its button is checked, faded
// while it is disabled. `fill` is the share of the icon's box the symbol takes, centred.
QIcon icon(Symbol symbol, ColorRole role = ColorRole::primary, double fill = 1);

} // namespace Symbols
} // namespace viruro

#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

#include "views/common/DisplayColors.h"

class QPainter;

namespace viruro {

// The small pictograms the windows use, drawn as simple shapes so they look alike in
// every desktop theme.
enum class Symbol {
    sunMin,
    sunMax,
    recordCircle,
    filledCircle,
    micSlash,
    warningTriangle,
    internalDrive,
    play,
    listBullet,
};

namespace Symbols {

// Draws `symbol` filling `rect` in `color`.
void draw(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color);
// An icon of `size` logical pixels.
QIcon icon(Symbol symbol, const QColor& color, int size);

} // namespace Symbols

// A pictogram in a colour role of the palette. Decoration only: the text beside it says
// what it means, so it has no accessible name.
class SymbolView final : public QWidget {
public:
    SymbolView(Symbol symbol, ColorRole role, int size, QWidget* parent = nullptr);

    Symbol symbol() const { return symbol_; }
    void setSymbol(Symbol symbol, ColorRole role);
    void setSymbolSize(int size);

    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol symbol_;
    ColorRole role_;
    int size_;
};

} // namespace viruro

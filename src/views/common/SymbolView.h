#pragma once

#include <QWidget>

#include "views/common/DisplayColors.h"
#include "views/common/Symbol.h"

namespace viruro {

// A pictogram in a colour role of the palette, repainted when the palette changes.
// Decoration only: the text beside it says what it means, so it has no accessible name.
class SymbolView final : public QWidget {
public:
    SymbolView(Symbol symbol, ColorRole role, int size, QWidget* parent = nullptr);

    Symbol symbol() const { return symbol_; }
    ColorRole role() const { return role_; }
    void setSymbol(Symbol symbol, ColorRole role);

    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol symbol_;
    ColorRole role_;
    int size_;
};

} // namespace viruro

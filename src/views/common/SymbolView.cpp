/*
 * A fixed square widget that paints one symbol in a colour role of its own palette; changing the
 * symbol or the role repaints it.
 */
#include "views/common/SymbolView.h"

#include <QPainter>

namespace viruro {

SymbolView::SymbolView(Symbol symbol, ColorRole role, int size, QWidget* parent)
    : QWidget(parent), symbol_(symbol), role_(role), size_(size)
{
    setFixedSize(size_, size_);
    // The picture gets an empty accessible name of its own.
    setAccessibleName(QString());
}

void SymbolView::setSymbol(Symbol symbol, ColorRole role)
{
    // An unchanged symbol and role skip the repaint.
    if (symbol == symbol_ && role == role_)
        return;
    symbol_ = symbol;
    role_ = role;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Symbols::draw(painter, symbol_, QRectF(rect()), DisplayColors::color(role_, palette()));
}

} // namespace viruro

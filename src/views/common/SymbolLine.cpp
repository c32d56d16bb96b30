/*
 * Lays out a symbol and a word-wrapping label side by side in a row with a 6-pixel gap; set
 * changes both at once, and the accessors read back from the two children.
 */
#include "views/common/SymbolLine.h"

#include <cmath>

#include <QBoxLayout>
#include <QFontMetricsF>

#include "views/common/RoleLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Typography.h"

namespace viruro {

SymbolLine::SymbolLine(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Empty, in the callout font and the secondary role, until set gives it text.
    text_ = new RoleLabel(QString(), Typography::font(TextStyle::callout), ColorRole::secondary, this);
    text_->setWordWrap(true);
    // As tall as a line of the text, so it stands beside the first line.
    const int size = static_cast<int>(std::ceil(QFontMetricsF(text_->font()).height()));
    // The warning symbol in the secondary role until set replaces it.
    symbol_ = new SymbolView(Symbol::warningFill, ColorRole::secondary, size, this);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    // The label takes all the spare width through its stretch of 1, while the symbol keeps its
    // fixed square at the top of the row.
    row->addWidget(text_, 1);
}

QString SymbolLine::text() const
{
    return text_->text();
}

Symbol SymbolLine::symbol() const
{
    return symbol_->symbol();
}

void SymbolLine::set(Symbol symbol, ColorRole symbolRole, const QString& text, ColorRole textRole)
{
    text_->setText(text);
    text_->setRole(textRole);
    symbol_->setSymbol(symbol, symbolRole);
}

} // namespace viruro

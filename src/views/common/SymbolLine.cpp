#include "views/common/SymbolLine.h"

#include <QBoxLayout>
#include <QFontMetricsF>

#include "views/common/RoleLabel.h"
#include "views/common/Symbols.h"
#include "views/common/Typography.h"

namespace viruro {

SymbolLine::SymbolLine(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    symbol_ = new QLabel(this);
    text_ = new RoleLabel(QString(), Typography::font(TextStyle::callout), ColorRole::secondary, this);
    text_->setWordWrap(true);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
}

QString SymbolLine::text() const
{
    return text_->text();
}

void SymbolLine::set(LineSymbol symbol, ColorRole symbolRole, const QString& text, ColorRole textRole)
{
    text_->setText(text);
    text_->setRole(textRole);
    // The symbol stands as tall as the capitals of the first line.
    const double size = QFontMetricsF(text_->font()).ascent();
    const QColor color = DisplayColors::color(symbolRole, palette());
    symbol_->setPixmap(symbol == LineSymbol::warning ? Symbols::warningSign(size, color, devicePixelRatioF())
                                                     : Symbols::drive(size, color, devicePixelRatioF()));
}

} // namespace viruro

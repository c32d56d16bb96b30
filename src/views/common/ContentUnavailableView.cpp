/*
 * Stacks a secondary symbol, a bold title and a wrapped secondary description in one centred
 * column. The accessors read these back from the child widgets.
 */
#include "views/common/ContentUnavailableView.h"

#include <QBoxLayout>
#include <QLabel>

#include "views/common/RoleLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Typography.h"

namespace viruro {

ContentUnavailableView::ContentUnavailableView(
    Symbol symbol, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent)
{
    symbol_ = new SymbolView(symbol, ColorRole::secondary, 44, this);
    title_ = new RoleLabel(title, Typography::font(TextStyle::title2, QFont::Bold), ColorRole::primary, this);
    title_->setAlignment(Qt::AlignCenter);
    description_ = new RoleLabel(description, Typography::font(TextStyle::body), ColorRole::secondary, this);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    // The stretches above and below keep the column centred vertically at any height.
    layout->addStretch();
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(title_);
    layout->addSpacing(4);
    layout->addWidget(description_);
    layout->addStretch();
    // Joined from the constructor's arguments with a full stop, so a screen reader hears title and
    // sentence as one name.
    setAccessibleName(title + QStringLiteral(". ") + description);
}

Symbol ContentUnavailableView::symbol() const
{
    // Each accessor returns what its child widget holds rather than a stored copy.
    return symbol_->symbol();
}

QString ContentUnavailableView::title() const
{
    return title_->text();
}

QString ContentUnavailableView::description() const
{
    return description_->text();
}

} // namespace viruro

#pragma once

#include <QWidget>

#include "views/common/DisplayColors.h"
#include "views/common/Symbol.h"

namespace viruro {

class RoleLabel;
class SymbolView;

// A symbol and a wrapping line of plain text beside it, each in a colour role, in the
// callout style: the sheets' warnings and notes.
class SymbolLine final : public QWidget {
public:
    explicit SymbolLine(QWidget* parent = nullptr);

    QString text() const;
    Symbol symbol() const;
    void set(Symbol symbol, ColorRole symbolRole, const QString& text, ColorRole textRole);

private:
    SymbolView* symbol_;
    RoleLabel* text_;
};

} // namespace viruro

#pragma once

#include <QWidget>

#include "views/common/DisplayColors.h"

class QLabel;

namespace viruro {

class RoleLabel;

// A symbol and a wrapping line of plain text beside it, each in a colour role, in the
// callout style: the sheets' warnings and notes.
enum class LineSymbol { warning, drive };

class SymbolLine final : public QWidget {
public:
    explicit SymbolLine(QWidget* parent = nullptr);

    QString text() const;
    void set(LineSymbol symbol, ColorRole symbolRole, const QString& text, ColorRole textRole);

private:
    QLabel* symbol_;
    RoleLabel* text_;
};

} // namespace viruro

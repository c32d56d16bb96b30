#pragma once

#include <QString>
#include <QWidget>

#include "views/common/DisplayColors.h"
#include "views/common/Symbol.h"

class QLabel;

namespace viruro {

class RoleLabel;

// One page of the calibration assistant: a large symbol, a title, an optional message and
// an optional accessory, stacked in the middle and kept at the top.
class StepPage final : public QWidget {
public:
    StepPage(Symbol symbol, ColorRole symbolColor, const QString& title, const QString& message,
        QWidget* accessory = nullptr, QWidget* parent = nullptr);

    Symbol symbol() const { return symbol_; }
    QString title() const;
    QString message() const;

private:
    Symbol symbol_;
    QLabel* title_;
    RoleLabel* message_;
};

} // namespace viruro

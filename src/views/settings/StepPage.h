#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "views/common/DisplayColors.h"

class QLabel;

namespace viruro {

class RoleLabel;

// One page of the calibration assistant: a large symbol, a title, an optional message and
// an optional accessory, stacked in the middle and kept at the top.
class StepPage final : public QWidget {
public:
    StepPage(const QString& symbol, ColorRole symbolColor, const QString& title, const QString& message,
        QWidget* accessory = nullptr, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    QString title() const;
    QString message() const;

private:
    QString symbol_;
    QLabel* title_;
    RoleLabel* message_;
};

} // namespace viruro

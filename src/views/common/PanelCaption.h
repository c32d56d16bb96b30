#pragma once

#include <QString>

class QWidget;

namespace viruro {

class RoleLabel;

// The small spaced capitals over a replay panel ("LEVEL", "SPECTRUM", "CUE").
namespace PanelCaption {

RoleLabel* make(const QString& title, QWidget* parent = nullptr);

} // namespace PanelCaption
} // namespace viruro

#pragma once

#include <QPalette>

#include "model/AppearanceMode.h"

class QApplication;

namespace viruro::Appearance {

// The Fusion style (with its check boxes outlined) and a light or dark palette. "System"
// takes the desktop's palette as it was when the program started.
void apply(QApplication& application, AppearanceMode mode, const QPalette& desktopPalette);

QPalette lightPalette();
QPalette darkPalette();

} // namespace viruro::Appearance

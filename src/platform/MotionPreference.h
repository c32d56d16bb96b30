#pragma once

#include <optional>

namespace viruro {

// Whether the desktop asks for less motion. Qt reads no such preference on Linux; GNOME keeps
// one as org.gnome.desktop.interface enable-animations. Main thread.
namespace MotionPreference {

// GNOME's enable-animations, when its schema is installed; none otherwise.
std::optional<bool> desktopEnablesAnimations();
// True only where the desktop turned animations off; without a preference, things animate.
bool reducesMotion();

} // namespace MotionPreference

} // namespace viruro

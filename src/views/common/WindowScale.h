#pragma once

#include <QSizeF>

namespace viruro {

// The size factor of the main window's displays: min(width / 560, height / 720), kept
// within 0.8…3.0. Fonts, paddings and spacings of the embedded views are multiplied by it.
namespace WindowScale {

constexpr double minimum = 0.8;
constexpr double maximum = 3.0;

double forSize(const QSizeF& size);

// `size` points at `scale`, in whole logical pixels.
int scaled(double size, double scale);

// Makes `next` the `current` scale when it is a usable one (finite, above zero) and differs;
// true when it did, so the caller lays itself out again.
bool adopt(double& current, double next);

} // namespace WindowScale
} // namespace viruro

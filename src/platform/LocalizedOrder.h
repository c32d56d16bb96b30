#pragma once

#include <QString>

namespace viruro::LocalizedOrder {

// The order a file browser lists names in, in the user's locale: letters without regard to
// case, runs of digits by their numeric value ("Mic 2" before "Mic 10"). Negative, zero or
// positive like a three-way comparison.
int compare(const QString& a, const QString& b);

} // namespace viruro::LocalizedOrder
